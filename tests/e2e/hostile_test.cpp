// Hostile input for the built programs: logs of garbage, control bytes, huge lines and huge
// tallies, files that are not files, odd arguments, small terminals, signals at bad moments,
// and for tinlock inputs that change or never end, a full disk and odd passwords. Every run
// must end cleanly (no hang, no crash), say what went wrong where something did, never let a
// control byte through to the output, and leave the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/features.h"
#include "console/testing/expect.h"
#include "kvlog/test_fixtures.h"
#include "tests/rig/process.h"
#include "tests/rig/text.h"
#include "tests/rig/tmux.h"
#include "tinlock/test_model.h"

namespace {

namespace fs = std::filesystem;
using kvlog::fixtures::entryLine;
using rig::Launch;
using rig::Outcome;
using namespace std::string_literals;

constexpr long kMemoryCeilingKb = 64 * 1024;  // the programs stream; nothing grows with a file

std::string binary(const char* name) {
  return std::string(KV_BIN_DIR) + "/" + name;
}

// Bytes of a fixed seed, so that a failure can be run again.
std::string randomBytes(std::size_t size, bool withEndMark) {
  std::mt19937 random(1992);
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    do {
      b = static_cast<char>(random());
    } while (!withEndMark && b == 26);
  }
  return bytes;
}

std::string padded(std::string line, std::size_t length, char fill = 'x') {
  line.resize(length, fill);
  return line;
}

class Hostile : public ::testing::Test, public con::testing::TempDir {
 protected:
  Hostile() : TempDir("hostile") {}

  // kvlog on the log LOG.KV of directory `kvdir`, piped.
  Launch kvlog(const std::string& kvdir, std::vector<std::string> args = {}) const {
    return Launch(binary("kvlog"), std::move(args)).with("KVDIR", kvdir).in(dir().string());
  }
  Launch tinlock(std::vector<std::string> args) const {
    return Launch(binary("tinlock"), std::move(args)).without("KVDIR").in(dir().string());
  }
};

// The first thing in piped text that a terminal could take as a control: a byte below 32
// other than a line end or form feed, DEL, a C1 code, or a byte that is not UTF-8. Empty when
// there is none.
inline std::string firstControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    const std::string where = " at byte " + std::to_string(i);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n' && b != '\f') || b == 0x7f)
        return "control byte " + std::to_string(b) + where;
      ++i;
      continue;
    }
    const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return "bad UTF-8" + where;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xc0) != 0x80) return "bad UTF-8" + where;
    if (b == 0xc2 && static_cast<uint8_t>(text[i + 1]) < 0xa0) return "C1 control" + where;
    i += length;
  }
  return "";
}

// Checks every piped run makes: it ended by itself, printed nothing a terminal would act on,
// and stayed small.
void expectClean(const Outcome& run) {
  EXPECT_FALSE(run.hung) << "still running at the deadline";
  EXPECT_EQ(firstControl(run.out), "");
  EXPECT_LT(run.maxRssKb, kMemoryCeilingKb);
}

// ---------------------------------------------------------------------------------------
// kvlog: what a log may hold

// A log whose call fields carry terminal controls: a screen clear and a title change, a
// NUL, an 8-bit CSI with backspaces, a reset, DEL and a shift-out.
std::string controlLog() {
  const std::string calls[] = {"\x1b[2J\x1b]0;owned\x07", std::string("AB\0CD", 5),
                               "\x9b"
                               "31m\x08\x08X",
                               "\x1b"
                               "c\x7f\x0e"};
  std::string log = kvlog::fixtures::heading();
  for (const std::string& call : calls) log += entryLine("12/31/91").substr(0, 50) + call + "\r\n";
  return log;
}

TEST_F(Hostile, BadLogsLoadAndEndCleanly) {
  const std::string heading = kvlog::fixtures::heading();
  auto entry = [](const char* call) { return entryLine("12/31/91", "144.650", '<', call); };
  std::string noLineEnd;
  for (int i = 0; i < 50; ++i) noLineEnd += entry("PA3ABC");
  auto seven = [&](std::size_t length) {
    std::string log = heading;
    for (int i = 0; i < 7; ++i) log += std::string(length, 'x') + "\r\n";
    return log + entry("AFTER") + "\r\n";
  };
  const std::string longLines =
      heading + padded(entry("LEN254"), 254) + "\r\n" + padded(entry("LEN255"), 255) + "\r\n" +
      padded(entry("LEN256"), 256) + "\r\n" +
      // The part beyond 255 characters is skipped, even when it reads as an entry.
      padded(padded(entry("LEN511"), 255) + entry("GHOST"), 511) + "\r\n";

  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> shown, notShown;
  };
  const Case cases[] = {
      {"binary garbage (ended by its first code 26)",
       randomBytes(256 * 1024, true),
       {"Make youre choice", "Total of "},
       {"This does not look"}},
      {"binary garbage without code 26",
       randomBytes(256 * 1024, false),
       {"This does not look like a valid logfile !", "Make youre choice"},
       {}},
      {"a single 10 MB line",
       "12/31/91 " + std::string(10 << 20, 'y') + "\r\n",
       {"10240 Kb", "yyyyyy 1", "Total of 1 calls.", "Total connections 0 in 1 days."},
       {}},
      {"no line end at all", noLineEnd, {"PA3ABC 1", "Total of 1 calls."}, {}},
      {"code 26 in the middle",
       heading + entry("AAA") + "\r\n" + entry("BBB") + "\x1a\r\n" + entry("GHOST") + "\r\n",
       {"Total of 2 calls."},
       {"GHOST"}},
      {"seven lines of 52 characters",
       seven(52),
       {"This does not look like a valid logfile !"},
       {"AFTER"}},
      {"seven lines of 53 characters", seven(53), {"AFTER  1"}, {"This does not look"}},
      {"lines of 254, 255, 256 and 511 characters",
       longLines,
       {"LEN254 1", "LEN255 1", "LEN256 1", "LEN511 1", "Total of 4 calls.",
        "Total connections 4 in 1 days."},
       {"GHOST"}},
  };
  fs::create_directory(path("kv"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("kv/LOG.KV", c.log);
    // Load, the sorted calls with their box, the dates with theirs, a confirmed quit.
    const Outcome run = rig::run(kvlog(path("kv")), " 2 x3 x0y");
    expectClean(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const std::string& text : c.shown)
      EXPECT_NE(run.out.find(text), std::string::npos) << text;
    for (const std::string& text : c.notShown)
      EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  }
}

// Controls in a log are drawn as their glyphs in every display that shows log text.
TEST_F(Hostile, ControlBytesInALogStayGlyphs) {
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", controlLog());
  // The four listings, then a search for every entry.
  const Outcome run = rig::run(kvlog(path("kv")), " 1 x2 x3 x4 7C*\rA 0y");
  expectClean(run);
  EXPECT_EQ(run.exitCode, 0);
  for (const char* text : {"\u2190[2J\u2190] 1", "AB CD  1", "Mhz \u2190[2J\u2190]0;ow",
                           "Mhz \u2190c\u2302\u266b", "Found 4 entries with *."})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST_F(Hostile, ControlBytesInALogInATerminal) {
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", controlLog());
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(rig::binary("kvlog")).in(dir().string()).with("KVDIR", "kv")));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  t.type(" 7C*");
  t.key("Enter");
  t.type("A");
  ASSERT_TRUE(t.waitFor("Found 4 entries")) << t.screen().dump();
  const rig::Capture screen = t.screen();
  // Nothing was cleared or reset: the heading stands, each row where it belongs.
  EXPECT_EQ(screen.row(0).rfind("Oke one moment while I am checking the file ", 0), 0u)
      << screen.dump();
  EXPECT_EQ(screen.row(2),
            "31.12.1991 23:58 00:12 144.650 Mhz \u2190[2J\u2190]0;ow14   minutes   in")
      << screen.dump();
  EXPECT_EQ(screen.row(5),
            "31.12.1991 23:58 00:12 144.650 Mhz \u2190c\u2302\u266b      14   minutes   in")
      << screen.dump();
  t.type(" 0y");
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_TRUE(t.screen().cursorVisible);
}

// ---------------------------------------------------------------------------------------
// kvlog: logs that are not files

TEST_F(Hostile, OnlyARegularFileIsALog) {
  fs::create_directories(path("dir/LOG.KV"));
  fs::create_directory(path("fifo"));
  ASSERT_EQ(mkfifo(path("fifo/LOG.KV").c_str(), 0600), 0);  // no writer, ever
  fs::create_directory(path("zero"));
  fs::create_symlink("/dev/zero", path("zero/LOG.KV"));
  for (const char* kind : {"dir", "fifo", "zero"}) {
    SCOPED_TRACE(kind);
    // At start-up: the no-log end.
    const Outcome start = rig::run(kvlog(path(kind)), " 0y");
    expectClean(start);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_EQ(rig::lastLine(start.out), "Unable to find or open LOG.KV !");

    // At menu item 6, from a good log: the message with the path, and back to the menu.
    fs::create_directories(path("good"));
    put("good/LOG.KV", kvlog::fixtures::heading());
    const std::string other = path(kind) + "/log.kv";
    const Outcome item6 = rig::run(kvlog(path("good")), " 6" + other + "\r 0y");
    expectClean(item6);
    EXPECT_EQ(item6.exitCode, 0);
    EXPECT_NE(item6.out.find("Unable to find or open " + rig::shownPath(other) + " !"),
              std::string::npos)
        << item6.out;
    EXPECT_NE(item6.out.find("Press any key....."), std::string::npos);
  }
}

// The search reads the log again: one that has become a FIFO by then is refused, not waited on.
TEST_F(Hostile, LogReplacedByAFifoBeforeASearch) {
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", kvlog::fixtures::heading() + entryLine("12/31/91") + "\r\n");
  rig::Process p(kvlog(path("kv")));
  p.send(" ");
  ASSERT_TRUE(p.waitForOutput("Make youre choice")) << p.outputSoFar();
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::rename(path("fifo"), path("kv/LOG.KV"));
  p.send("7C*\rA");
  ASSERT_TRUE(p.waitForOutput("Found 0 entries")) << p.outputSoFar();
  p.send(" 0y");
  const Outcome run = p.finish();
  expectClean(run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Unable to find or open " + rig::shownPath(path("kv")) + "\\LOG.KV !"),
            std::string::npos)
      << run.out;
}

// 100,000 calls in 100,005 lines: counts past 16 bits, every listing page, bounded memory.
TEST_F(Hostile, HundredThousandCallsAndMoreThan65535Lines) {
  std::string log = kvlog::fixtures::heading();
  for (int i = 0; i < 100000; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "C%05d", 99999 - i);
    log += entryLine("12/31/91", "144.650", '<', call) + "\r\n";
  }
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", log);
  // 596 pages of the sorted calls, each answered, then the box; the dates; quit.
  const Outcome run = rig::run(kvlog(path("kv")), " 2" + std::string(700, ' ') + "3 x0y");
  expectClean(run);
  EXPECT_EQ(run.exitCode, 0);
  for (const char* text :
       {"C00000 1", "C99999 1", "Total of 100000 calls.", "Total connections 100000 in 1 days."})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// Keys at random, from a pipe, through every menu and prompt: the run ends by itself, by the
// quit or at the end of the keys.
TEST_F(Hostile, RandomKeysEndCleanly) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::string keys(4096, '\0');
    // Mostly the keys the menus and prompts wait for (the quit left to chance), with any byte
    // among them.
    const std::string likely = "1234567 xXnNqQaAsScCdDfF*\r\x1b";
    for (char& k : keys)
      k = random() % 4 ? likely[random() % likely.size()] : static_cast<char>(random());
    const Outcome kv = rig::run(
        Launch(binary("kvlog"), {"PA3ABC", "db1hu"}).with("KVDIR", "examples/kv").in(KV_SOURCE_DIR),
        keys);
    expectClean(kv);
    EXPECT_TRUE(kv.exitCode == 0 || kv.exitCode == 255) << kv.exitCode;
    EXPECT_EQ(kv.err, "");

    put("in", randomBytes(10000, true));
    const Outcome tl = rig::run(tinlock({"D", "in", "out"}), keys);
    expectClean(tl);
    // 1: a password line with bytes that are not UTF-8, or a character the PC set lacks.
    EXPECT_TRUE(tl.exitCode == 0 || tl.exitCode == 1 || tl.exitCode == 255) << tl.exitCode;
    EXPECT_EQ(get("in"), randomBytes(10000, true));
    fs::remove(path("out"));
  }
}

// ---------------------------------------------------------------------------------------
// Arguments and the environment

TEST_F(Hostile, LongKvdirAndManyArguments) {
  // KVDIR of 248 characters makes a path of 255 with \LOG.KV; a longer one is used whole, up to
  // what the system takes.
  auto directoryOf = [&](std::size_t length) {
    std::string dir = path("d" + std::to_string(length));
    while (length - dir.size() > 62) dir += "/" + std::string(60, 'k');
    dir += "/" + std::string(length - dir.size() - 1, 'k');
    fs::create_directories(dir);
    std::ofstream(dir + "/LOG.KV", std::ios::binary) << kvlog::fixtures::heading();
    return dir;
  };
  struct Case {
    std::size_t length;
    int exitCode;
    std::string shown;
  };
  const Case cases[] = {
      {248, 0, "Make youre choice"},
      {249, 0, "Make youre choice"},
      {300, 0, "Make youre choice"},
      {1000, 0, "Make youre choice"},
      // Beyond PATH_MAX: the system refuses it.
      {5000, 1, "Unable to find or open LOG.KV !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string kvdir =
        c.exitCode == 0 ? directoryOf(c.length) : "/" + std::string(c.length - 1, 'k');
    ASSERT_EQ(kvdir.size(), c.length);
    const Outcome run = rig::run(kvlog(kvdir), " 0y");
    expectClean(run);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
  }

  // Forty arguments: kvlog lists the first thirty calls; tinlock gives its usage.
  std::vector<std::string> calls;
  for (int i = 1; i <= 40; ++i) calls.push_back("A" + std::to_string(100 + i));
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", kvlog::fixtures::heading());
  const Outcome kv = rig::run(kvlog(path("kv"), calls), " 0y");
  expectClean(kv);
  EXPECT_EQ(kv.exitCode, 0);
  EXPECT_NE(kv.out.find("A130"), std::string::npos);
  EXPECT_EQ(kv.out.find("A131"), std::string::npos);
  const Outcome tl = rig::run(tinlock(calls), "");
  expectClean(tl);
  EXPECT_EQ(tl.exitCode, 1);
  EXPECT_EQ(rig::lastLine(tl.out), "  File2 = Output File");
}

// ---------------------------------------------------------------------------------------
// kvlog in a terminal: small terminals and signals during a load

TEST_F(Hostile, SmallTerminalAndAResizeDuringAListing) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(rig::binary("kvlog"))
                          .in(KV_SOURCE_DIR)
                          .with("KVDIR", "examples/kv")
                          .sized(79, 24)));
  ASSERT_TRUE(t.waitFor("at least 80 x 25 (it is 79 x 24)")) << t.screen().dump();
  t.type(" ");  // dropped with a bell: the load screen cannot be seen
  t.resize({80, 25});
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  t.type(" ");
  ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
  t.type("1");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const std::vector<std::string> listing = t.screen().rows();
  t.resize({79, 24});
  ASSERT_TRUE(t.waitFor("at least 80 x 25 (it is 79 x 24)")) << t.screen().dump();
  t.resize({80, 25});
  ASSERT_TRUE(t.waitFor([&](const rig::Capture& c) { return c.rows() == listing; }))
      << t.screen().dump();
  t.type(" x0y");
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_TRUE(t.screen().cursorVisible);
}

// A rejected log holds the load for two seconds: signals arrive while it loads.
TEST_F(Hostile, SignalsDuringALoad) {
  std::string log;
  for (int i = 0; i < 8; ++i) log += "not a log line\r\n";
  fs::create_directory(path("kv"));
  put("kv/LOG.KV", log);
  struct Case {
    int signal;
    int exitCode;  // -1: stops, and goes on after fg
  };
  const Case cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGTSTP, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(rig::binary("kvlog")).in(dir().string()).with("KVDIR", "kv")));
    ASSERT_TRUE(t.waitFor("This does not look like a valid logfile !")) << t.screen().dump();
    t.signal(c.signal);
    if (c.exitCode >= 0) {
      EXPECT_EQ(t.exitCode(), c.exitCode);
    } else {
      ASSERT_TRUE(t.waitStopped());
      EXPECT_EQ(t.sttyStopped(), t.sttyBefore());
      t.resume();
      // The load goes on to its end, on the screen as it was.
      ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
      EXPECT_TRUE(t.screen().contains("This does not look like a valid logfile !"));
      t.type(" 0y");
      EXPECT_EQ(t.exitCode(), 0);
    }
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
    EXPECT_TRUE(t.screen().cursorVisible);
  }
}

// ---------------------------------------------------------------------------------------
// tinlock: inputs that change, never end or are killed under it

// The output is a FIFO that the test drains slowly, so that the input can change in the
// middle of the pass: the output has exactly the bytes read, coded.
TEST_F(Hostile, InputThatGrowsOrShrinksDuringThePass) {
  const std::string original = randomBytes(4 << 20, true);
  const std::string more = randomBytes(2 << 20, false);
  const uint32_t seed = tinlock::model::seed("pw");
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "grows" : "shrinks");
    put("in", original);
    fs::remove(path("out"));
    ASSERT_EQ(mkfifo(path("out").c_str(), 0600), 0);
    const int drain = open(path("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(drain, 0);
    rig::Process p(tinlock({"C", "in", "out"}));
    p.send("pw\n");
    bool changed = false;
    const std::string coded = rig::readUntilEnd(drain, 30000, [&](const std::string& soFar) {
      if (changed || soFar.size() < (1 << 20)) return;
      changed = true;
      if (grow)
        std::ofstream(path("in"), std::ios::binary | std::ios::app) << more;
      else
        fs::resize_file(path("in"), 3 << 19);
    });
    close(drain);
    const Outcome run = p.finish();
    expectClean(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(rig::lastLine(run.out), "Encoding 100%");
    const std::string input = grow ? original + more : original;
    // All that was there throughout is read, and no more than was ever there.
    EXPECT_GE(coded.size(), grow ? original.size() : std::size_t{3 << 19});
    EXPECT_LE(coded.size(), input.size());
    EXPECT_TRUE(coded == tinlock::model::code(input.substr(0, coded.size()), seed, false));
    fs::remove(path("out"));
  }
}

TEST_F(Hostile, FifoInputIsReadToItsEnd) {
  const std::string data = randomBytes(3 << 20, true);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // Opened for reading too, so that neither the test nor the program's open waits.
  const int feed = open(path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  rig::Process p(tinlock({"C", "fifo", "out"}));
  p.send("pw\n");
  for (std::size_t at = 0; at < data.size();) {
    const ssize_t put = write(feed, data.data() + at, data.size() - at);
    ASSERT_GT(put, 0);
    at += static_cast<std::size_t>(put);
  }
  close(feed);  // the last writer: the pass reads the end
  const Outcome run = p.finish();
  expectClean(run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(rig::lastLine(run.out), "Encoding 100%");
  EXPECT_TRUE(get("out") == tinlock::model::code(data, tinlock::model::seed("pw"), false));
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "out"}));
}

// /dev/zero never ends: a signal stops the pass and the old output stays as it was. The new
// file goes with it: no name is left beside the output, not after the crash signals, and not
// after kill -9 where the new file has no name while it is written.
TEST_F(Hostile, EndlessInputStoppedBySignals) {
  struct Case {
    int signal;
    int exitCode;
    bool outputExists;
  };
  const Case cases[] = {
      {SIGTERM, 128 + SIGTERM, true},
      {SIGHUP, 128 + SIGHUP, true},
      {SIGINT, 255, true},
      {SIGUSR1, 128 + SIGUSR1, true},
      {SIGALRM, 128 + SIGALRM, false},
      {SIGKILL, 128 + SIGKILL, true},
      {SIGKILL, 128 + SIGKILL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.outputExists ? " existing" : " new"));
    if (c.outputExists) put("out", "old output");
    rig::Process p(tinlock({"C", "/dev/zero", "out"}));
    p.send("pw\n");
    ASSERT_TRUE(rig::waitForOutputFile(p.pid(), dir()));
    p.signal(c.signal);
    const Outcome run = p.finish();
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(firstControl(run.out), "");
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.outputExists) {
      EXPECT_EQ(get("out"), "old output");
    }
    // Only a build without unnamed files leaves its hidden one to kill -9.
    const bool leavesTemporary = c.signal == SIGKILL && !KV_HAVE_O_TMPFILE;
    const std::vector<std::string> left = names();
    EXPECT_EQ(left.size(), (c.outputExists ? 1u : 0u) + (leavesTemporary ? 1u : 0u));
    for (const std::string& name : left) fs::remove(path(name));
  }
}

// A size-limited file system (where the tests may mount one): ENOSPC is the error stop, the
// temporary file goes, the old output stays.
TEST_F(Hostile, FullOutputDirectory) {
  fs::create_directory(path("small"));
  if (mount("tmpfs", path("small").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs mount here (the fake file system's full-disk case stands in)";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{path("small")};
  put("in", randomBytes(3 << 20, true));
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing output" : "new output");
    if (exists)
      put("small/out", "old output");
    else
      fs::remove(path("small/out"));
    const Outcome run = rig::run(tinlock({"C", "in", "small/out"}), "pw\n");
    expectClean(run);
    EXPECT_EQ(run.exitCode, 28);
    EXPECT_EQ(rig::lastLine(run.out), "Runtime error 028 at 0000:01E9.");
    EXPECT_EQ(names("small"),
              exists ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    if (exists) {
      EXPECT_EQ(get("small/out"), "old output");
    }
  }
}

TEST_F(Hostile, OddPasswords) {
  const std::string plain = randomBytes(20000, true);
  put("in", plain);
  struct Case {
    const char* what;
    std::string input;
    int exitCode;
    std::string password;  // what the key is made of; prompts counts the prompts written
    int prompts;
  };
  const std::string line126 = padded("Sixteen chars!!!", 126, '#');
  const Case cases[] = {
      {"126 characters", line126 + "\n", 0, line126, 1},
      {"200 characters: the rest of the line is not the next answer",
       padded("Another sixteen.", 200, '$') + "\nignored\n", 0, "Another sixteen.", 1},
      {"control characters only: asked again",
       "\x02\x05\x0b\x0e\x10\x1f\x1c\n"
       "pw\n",
       0, "pw", 2},
      {"the editing keys act",
       "ab\x01"
       "cd\x08"
       "e\x13"
       "f\n",
       0, "cf", 1},
      {"an arrow key and a NUL are no characters", "p\x1b[Aw\0d\n"s, 0, "pwd", 1},
      {"UTF-8 becomes the PC's characters", "p\xc3\xa4ss\xe2\x96\x91\n", 0, "p\x84ss\xb0", 1},
      {"Ctrl-C ends it", "pw\x03\n", 255, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("out"));
    const Outcome run = rig::run(tinlock({"C", "in", "out"}), c.input);
    expectClean(run);
    EXPECT_EQ(run.exitCode, c.exitCode);
    std::size_t prompts = 0;
    for (std::size_t at = run.out.find("Enter Password :"); at != std::string::npos;
         at = run.out.find("Enter Password :", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, static_cast<std::size_t>(c.prompts));
    if (c.exitCode == 0) {
      EXPECT_TRUE(get("out") ==
                  tinlock::model::code(plain, tinlock::model::seed(c.password), false));
    } else {
      EXPECT_FALSE(fs::exists(path("out")));
    }
  }
}

// The password and the data on one standard input: the password is its first line, the
// file the rest, byte for byte.
TEST_F(Hostile, PasswordAndDataOnOneStandardInput) {
  const std::string data = randomBytes(300000, true);
  const Outcome run = rig::run(tinlock({"C", "/dev/stdin", "out"}), "pw\n" + data);
  expectClean(run);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(rig::lastLine(run.out), "Encoding 100%");
  EXPECT_EQ(get("out").size(), data.size());
  EXPECT_TRUE(get("out") == tinlock::model::code(data, tinlock::model::seed("pw"), false));
}

// An output that is not a file: /dev/null takes everything.
TEST_F(Hostile, OutputsThatAreNotFiles) {
  put("in", randomBytes(10000, true));
  const Outcome null = rig::run(tinlock({"C", "in", "/dev/null"}), "pw\n");
  expectClean(null);
  EXPECT_EQ(null.exitCode, 0);
  EXPECT_EQ(rig::lastLine(null.out), "Encoding 100%");
  EXPECT_EQ(names(), (std::vector<std::string>{"in"}));
}

// Stopped in a terminal in the middle of a pass and continued: the terminal is given back
// while it waits, and the pass then ends as it would have.
TEST_F(Hostile, TinlockStoppedAndContinuedDuringAPass) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const int feed = open(path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  rig::Tmux t;
  ASSERT_TRUE(
      t.start(rig::Program(rig::binary("tinlock"), {"C", "fifo", "out"}).in(dir().string())));
  ASSERT_TRUE(t.waitFor("Enter Password :"));
  t.type("pw");
  t.key("Enter");
  ASSERT_TRUE(rig::waitForOutputFile(t.pid(), dir()));
  const std::string data = randomBytes(1 << 20, true);
  ASSERT_EQ(write(feed, data.data(), 32768), 32768);
  t.signal(SIGTSTP);
  ASSERT_TRUE(t.waitStopped());
  EXPECT_EQ(t.sttyStopped(), t.sttyBefore());
  t.resume();
  ASSERT_TRUE(t.waitFor("Encoding"));
  for (std::size_t at = 32768; at < data.size();) {
    const ssize_t put = write(feed, data.data() + at, data.size() - at);
    ASSERT_GT(put, 0);
    at += static_cast<std::size_t>(put);
  }
  close(feed);  // the last writer: the pass reads the end
  ASSERT_TRUE(t.waitFor("Encoding 100%")) << t.screen().dump();
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_TRUE(get("out") == tinlock::model::code(data, tinlock::model::seed("pw"), false));
}

}  // namespace
