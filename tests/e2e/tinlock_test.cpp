// tinlock run as a program: typed in a terminal (tmux), with passwords from a pipe, exit
// codes, failed output streams, termination signals during a pass, FIFOs, and files over
// 2 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/testing/expect.h"
#include "tests/rig/process.h"
#include "tests/rig/text.h"
#include "tests/rig/tmux.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_model.h"

namespace {

namespace fs = std::filesystem;

using rig::Outcome;
using tinlock::fixtures::afterBanner;

// Standard output sent to a file instead of a pipe, or a pipe whose reading end is closed.
struct Options {
  const char* outputFile = nullptr;
  bool closeOutput = false;
};

// A tinlock with pipes on its standard streams.
rig::Launch tinlock(const std::vector<std::string>& args, Options options = {}) {
  rig::Launch launch(rig::binary("tinlock"), args);
  if (options.outputFile) launch.outputTo(options.outputFile);
  return launch.closingOutput(options.closeOutput);
}

Outcome runTinlock(const std::vector<std::string>& args, const std::string& input,
                   Options options = {}) {
  rig::Process program(tinlock(args, options));
  EXPECT_TRUE(program.send(input));
  return program.finish();
}

std::string someBytes(std::size_t size) {
  return tinlock::fixtures::someBytes(size, 99);
}

class TinlockProgram : public ::testing::Test, public con::testing::TempDir {
 protected:
  TinlockProgram() : TempDir("tinlock-e2e") {}
};

TEST_F(TinlockProgram, PipedPasswordEncodesAndDecodes) {
  const std::string plain = someBytes(123457);
  put("plain", plain);
  const Outcome encode = runTinlock({"C", path("plain"), path("coded")}, "Pipe Secret\n");
  EXPECT_EQ(encode.exitCode, 0);
  EXPECT_EQ(rig::linesOf(encode.out),
            afterBanner({
                "[Tinderlock] Encoding file, enter max. 26 character password for encoding.",
                "Enter Password :",
                "File: " + path("plain") + "    FileSize : 123457",
                "Encoding 100%",
            }));
  EXPECT_EQ(encode.err, "");
  EXPECT_TRUE(get("coded") ==
              tinlock::model::code(plain, tinlock::model::seed("Pipe Secret"), false));

  // The password is the next line only; the case of a-z does not count.
  const Outcome decode = runTinlock({"d", path("coded"), path("back")}, "PIPE SECRET\nnot read\n");
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(rig::linesOf(decode.out).back(), "Decoding 100%");
  EXPECT_TRUE(get("back") == plain);
  EXPECT_EQ(names(), (std::vector<std::string>{"back", "coded", "plain"}));
}

// printf secret | tinlock ...: the end of the input finishes the password line.
TEST_F(TinlockProgram, APipedPasswordWithoutALineEnd) {
  const std::string plain = someBytes(6000);
  put("plain", plain);
  const Outcome encode = runTinlock({"C", path("plain"), path("coded")}, "secret");
  EXPECT_EQ(encode.exitCode, 0);
  EXPECT_EQ(rig::linesOf(encode.out).back(), "Encoding 100%");
  EXPECT_TRUE(get("coded") == tinlock::model::code(plain, tinlock::model::seed("secret"), false));
}

TEST_F(TinlockProgram, ExitCodesOfEveryEnd) {
  put("in", "data");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string lastLine;
  };
  const Case cases[] = {
      {{}, "", 1, "  File2 = Output File"},
      {{"/?"}, "", 0, "          the code will be cracked !!!."},
      {{"C", path("in")}, "", 1, "  File2 = Output File"},
      {{"C", path("gone"), path("out")},
       "",
       1,
       "[Tinderlock Error] File not found : " + path("gone")},
      {{"x", path("in"), path("out")},
       "",
       1,
       "[Tinderlock Error] Please specify \"C\" for Encoding or \"D\" for Decoding !!!"},
      // Input that ends before a password: the end of a line wait.
      {{"C", path("in"), path("out")}, "", 255, "Enter Password : ^C"},
      {{"C", path("in"), path("out")}, "\n\n", 255, "Enter Password : ^C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    const Outcome run = runTinlock(c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_FALSE(rig::linesOf(run.out).empty());
    EXPECT_EQ(rig::linesOf(run.out).back(), c.lastLine);
    EXPECT_EQ(get("in"), "data");
    EXPECT_EQ(names(), std::vector<std::string>{"in"});
  }
}

// A console that cannot be written stops the pass before the output is put in place: an
// existing output stays as it was and no temporary file is left.
TEST_F(TinlockProgram, FailedConsoleOutputIsAnErrorStopOnStandardError) {
  const std::string plain = someBytes(10000);
  const std::string coded = tinlock::model::code(plain, tinlock::model::seed("pw"), false);
  put("in", plain);
  struct Case {
    const char* what;
    Options options;
    int exitCode;
  };
  const Case cases[] = {
      {"full disk", {"/dev/full", false}, 28},
      {"closed pipe", {nullptr, true}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("old", "old output");
    for (const char* output : {"new", "old"}) {
      const Outcome run = runTinlock({"C", path("in"), path(output)}, "pw\n", c.options);
      EXPECT_EQ(run.exitCode, c.exitCode);
      char line[64];
      std::snprintf(line, sizeof line, "Runtime error %03d at 0000:0042.\n", c.exitCode);
      EXPECT_EQ(run.err, line);
    }
    EXPECT_EQ(get("old"), "old output");
    EXPECT_TRUE(get("in") == plain);
    EXPECT_EQ(names(), (std::vector<std::string>{"in", "old"}));
  }
}

// Nothing can be written, so no figure is shown: a figure never runs ahead of the output.
TEST_F(TinlockProgram, DeviceOutputFailsWithItsErrorNumber) {
  put("in", someBytes(3000000));
  const Outcome run = runTinlock({"C", path("in"), "/dev/full"}, "pw\n");
  EXPECT_EQ(run.exitCode, 28);
  EXPECT_EQ(rig::linesOf(run.out).back(), "Runtime error 028 at 0000:01E9.");
  EXPECT_EQ(rig::linesOf(run.out).end()[-2], "Encoding");
}

// Standard input that cannot be read (here a directory) is an error stop at the password,
// not the end of the input: the output is never made.
TEST_F(TinlockProgram, AnUnreadableStandardInputIsAnErrorStop) {
  put("in", "data");
  fs::create_directory(path("dir"));
  rig::Process program(
      rig::Launch("/bin/sh", {"-c", "exec \"$0\" C \"$1\" \"$2\" < \"$3\"", rig::binary("tinlock"),
                              path("in"), path("out"), path("dir")}));
  const Outcome run = program.finish();
  EXPECT_EQ(run.exitCode, EISDIR);
  EXPECT_EQ(rig::linesOf(run.out).back(), "Runtime error 021 at 0000:0042.");
  EXPECT_EQ(names(), (std::vector<std::string>{"dir", "in"}));
}

// A termination signal while the pass waits for more input: the pass ends at once, with no
// temporary file left and an existing output as it was.
TEST_F(TinlockProgram, TerminationDuringThePassLeavesNoTrace) {
  struct Case {
    int signal;
    bool outputExists;
  };
  const Case cases[] = {{SIGTERM, true}, {SIGHUP, false}, {SIGTERM, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // Held open for writing (and reading, so that it never blocks) by the test itself.
    const int feed = open(path("fifo").c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    if (c.outputExists) put("out", "old output");
    rig::Process program(tinlock({"C", path("fifo"), path("out")}));
    EXPECT_TRUE(program.send("pw\n"));
    const std::string block(64 * 1024, 'x');
    ASSERT_EQ(write(feed, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ASSERT_TRUE(rig::waitForOutputFile(program.pid(), dir()));
    // The read that waits for more input is cut short by the signal, which is acted on.
    program.signal(c.signal);
    const Outcome run = program.finish();
    close(feed);
    EXPECT_EQ(run.exitCode, 128 + c.signal);
    std::vector<std::string> left = {"fifo"};
    if (c.outputExists) left.push_back("out");
    EXPECT_EQ(names(), left);
    if (c.outputExists) {
      EXPECT_EQ(get("out"), "old output");
    }
    fs::remove(path("fifo"));
    fs::remove(path("out"));
  }
}

// A FIFO as input: a writer that waits already is not cut off, one that comes later is waited
// for, and either way the whole stream is coded.
TEST_F(TinlockProgram, FifoInputWaitsForItsWriter) {
  const std::string plain = someBytes(300000);
  put("plain", plain);
  const rig::Launch writing("/bin/sh",
                            {"-c", "exec cat \"$0\" > \"$1\"", path("plain"), path("fifo")});
  for (const bool writerFirst : {true, false}) {
    SCOPED_TRACE(writerFirst ? "a writer waits already" : "the writer comes later");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::optional<rig::Process> writer;
    if (writerFirst) {
      writer.emplace(writing);
      ASSERT_TRUE(rig::waitBlockedInOpen(writer->pid()));
    }
    rig::Process program(tinlock({"C", path("fifo"), path("out")}));
    if (writerFirst) {
      // The input has been looked at once the program waits for its password: the writer
      // still waits for its reader.
      ASSERT_TRUE(rig::waitSleeping(program.pid()));
      EXPECT_TRUE(rig::blockedInOpen(writer->pid()));
    }
    EXPECT_TRUE(program.send("pw\n"));
    if (!writerFirst) {
      ASSERT_TRUE(rig::waitForOpenFile(program.pid(), path("fifo"), false));
      writer.emplace(writing);
    }
    const Outcome run = program.finish();
    EXPECT_EQ(writer->finish().exitCode, 0);  // no SIGPIPE (141)
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = rig::linesOf(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.end()[-2], "File: " + path("fifo") + "    FileSize : 0");
    EXPECT_EQ(lines.back(), "Encoding 100%");
    EXPECT_TRUE(get("out") == tinlock::model::code(plain, tinlock::model::seed("pw"), false));
    fs::remove(path("fifo"));
    fs::remove(path("out"));
  }
}

// A FIFO as output waits for its reader, then takes the whole coded file.
TEST_F(TinlockProgram, FifoOutputWaitsForItsReader) {
  const std::string plain = someBytes(300000);
  put("in", plain);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  rig::Process program(tinlock({"C", path("in"), path("fifo")}));
  EXPECT_TRUE(program.send("pw\n"));
  // With its input open and no reader, the pass waits at the output.
  ASSERT_TRUE(rig::waitForOpenFile(program.pid(), path("in"), false));
  const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string coded = rig::readUntilEnd(reader, 10000);
  close(reader);
  const Outcome run = program.finish();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(rig::linesOf(run.out).back(), "Encoding 100%");
  EXPECT_TRUE(coded == tinlock::model::code(plain, tinlock::model::seed("pw"), false));
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "in"}));
}

// Waiting for the other end of a FIFO, the program still ends at once on Ctrl-C, SIGTERM and
// SIGHUP, with no output left.
TEST_F(TinlockProgram, SignalsEndTheWaitForAFifo) {
  put("in", "data");
  struct Case {
    int signal;
    bool fifoIsOutput;
    int exitCode;
  };
  const Case cases[] = {
      {SIGTERM, false, 128 + SIGTERM}, {SIGHUP, false, 128 + SIGHUP}, {SIGINT, false, 255},
      {SIGTERM, true, 128 + SIGTERM},  {SIGINT, true, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.fifoIsOutput ? " output" : " input"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    rig::Process program(tinlock(
        {"C", path(c.fifoIsOutput ? "in" : "fifo"), path(c.fifoIsOutput ? "fifo" : "out")}));
    EXPECT_TRUE(program.send("pw\n"));
    ASSERT_TRUE(rig::waitForOpenFile(program.pid(), path(c.fifoIsOutput ? "in" : "fifo"), false));
    program.signal(c.signal);
    const Outcome run = program.finish();
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "in"}));
    fs::remove(path("fifo"));
  }
}

TEST_F(TinlockProgram, FilesOverTwoGigabytes) {
  const int64_t size = (int64_t{5} << 29) + 7;  // 2.5 GiB and a bit, sparse
  { std::ofstream(path("big"), std::ios::binary); }
  fs::resize_file(path("big"), static_cast<uintmax_t>(size));
  const Outcome run = runTinlock({"C", path("big"), "/dev/null"}, "pw\n");
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = rig::linesOf(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.end()[-2], "File: " + path("big") + "    FileSize : " + std::to_string(size));
  EXPECT_EQ(lines.back(), "Encoding 100%");
}

// In a terminal: the whole pass typed as a person would, with nothing of the password shown.
TEST_F(TinlockProgram, TypedInATerminal) {
  const std::string plain = someBytes(200000);
  put("plain", plain);
  struct Case {
    std::string mode, input, output, password;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {"C",
       "plain",
       "coded",
       "Tmux Secret",
       {"[Tinderlock] Encoding file, enter max. 26 character password for encoding.",
        "Enter Password :", "File: " + path("plain") + "    FileSize : 200000", "Encoding 100%"}},
      {"d",
       "coded",
       "back",
       "tmux secret",
       {"[Tinderlock] Decoding file, enter password for Decoding.",
        "Use Password :", "File: " + path("coded") + "    FileSize : 200000", "Decoding 100%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    rig::Tmux t;
    ASSERT_TRUE(
        t.start(rig::Program(rig::binary("tinlock"), {c.mode, path(c.input), path(c.output)})));
    ASSERT_TRUE(t.waitFor("Password :"));
    t.type(c.password);
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("100%"));
    EXPECT_EQ(t.exitCode(), 0);
    const std::vector<std::string> expected = afterBanner(c.picture);
    std::vector<std::string> rows = t.screen().rows();
    rows.resize(std::min(rows.size(), expected.size()));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  }
  EXPECT_TRUE(get("coded") ==
              tinlock::model::code(plain, tinlock::model::seed("Tmux Secret"), false));
  EXPECT_TRUE(get("back") == plain);
}

TEST_F(TinlockProgram, CtrlCAtThePasswordInATerminal) {
  put("in", "data");
  put("old", "old output");
  for (const char* output : {"new", "old"}) {
    SCOPED_TRACE(output);
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(rig::binary("tinlock"), {"C", path("in"), path(output)})));
    ASSERT_TRUE(t.waitFor("Enter Password :"));
    t.type("half a pass");
    t.key("C-c");
    EXPECT_EQ(t.exitCode(), 255);
    EXPECT_TRUE(t.screen().contains("Enter Password : ^C"));
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
    EXPECT_EQ(names(), (std::vector<std::string>{"in", "old"}));
    EXPECT_EQ(get("old"), "old output");
  }
}

// Ctrl-C typed while the input FIFO waits for its writer ends the program at once.
TEST_F(TinlockProgram, CtrlCWhileAFifoWaitsInATerminal) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(rig::binary("tinlock"), {"C", path("fifo"), path("out")})));
  ASSERT_TRUE(t.waitFor("Enter Password :"));
  t.type("pw");
  t.key("Enter");
  ASSERT_TRUE(rig::waitForOpenFile(t.pid(), path("fifo"), false));
  t.key("C-c");
  EXPECT_EQ(t.exitCode(), 255);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_EQ(names(), std::vector<std::string>{"fifo"});
}

// A long pass (here one that waits on its input) stops at Ctrl-C and leaves no trace.
TEST_F(TinlockProgram, CtrlCDuringThePassInATerminal) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  // Non-blocking: once the program has gone, a full pipe must not hold the test up.
  const int feed = open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(feed, 0);
  put("out", "old output");
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(rig::binary("tinlock"), {"C", path("fifo"), path("out")})));
  ASSERT_TRUE(t.waitFor("Enter Password :"));
  t.type("pw");
  t.key("Enter");
  ASSERT_TRUE(rig::waitForOutputFile(t.pid(), dir()));
  t.key("C-c");
  // The pass notices the key once its read of the input returns.
  const std::string block(4096, 'x');
  for (int i = 0; i < 1000 && !t.exited(); ++i) {
    [[maybe_unused]] const ssize_t put = write(feed, block.data(), block.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(t.exitCode(), 255);
  close(feed);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_EQ(names(), (std::vector<std::string>{"fifo", "out"}));
  EXPECT_EQ(get("out"), "old output");
}

}  // namespace
