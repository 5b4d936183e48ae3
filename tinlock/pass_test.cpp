// The coding pass: password entry, round trips, the progress figure, the order in which the
// output is finished, and every error stop.
#include "tinlock/pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_model.h"
#include "tinlock/test_runs.h"
#include "tinlock/test_watched.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using con::FakeFileSystem;
using con::testing::expectScreen;
using con::testing::screenText;
using Op = con::FakeFileSystem::Op;
using fixtures::afterBanner;
using fixtures::encoded;
using fixtures::lastLine;
using fixtures::runTinlock;
using fixtures::runWatched;
using fixtures::someBytes;
using fixtures::WatchedFiles;
using fixtures::WatchingBackend;

TEST(Pass, EncodeShowsNoPasswordAndEndsAtHundredPercent) {
  FakeFileSystem files;
  files.addFile("in", "hello, tinlock");
  const con::testing::RunResult run = runTinlock({"C", "in", "out"}, "My Secret\r", &files);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> picture = afterBanner({
      "[Tinderlock] Encoding file, enter max. 26 character "
      "password for encoding.",
      "Enter Password :",
      "File: in    FileSize : 14",
      "Encoding 100%",
  });
  expectScreen(run.screen, picture);
  EXPECT_EQ(run.screen.cursorY(), 9);
  EXPECT_EQ(run.screen.cursorX(), 0);
  EXPECT_EQ(files.contents("out"), encoded("hello, tinlock", "My Secret"));
}

TEST(Pass, EmptyPasswordAsksAgainBeforeAnyFileIsTouched) {
  FakeFileSystem files;
  files.addFile("in", "abc");
  // Had the pass opened the input before a password came, this fault would stop it.
  files.failOn(Op::OpenRead, EIO, 1);
  const con::testing::RunResult stopped = runTinlock({"D", "in", "out"}, "\r\r", &files);
  EXPECT_EQ(stopped.exitCode, 255);
  std::vector<std::string> picture = afterBanner({
      "[Tinderlock] Decoding file, enter password for Decoding.",
      "Use Password :",
      "Use Password :",
      "Use Password : ^C",
  });
  expectScreen(stopped.screen, picture);
  EXPECT_FALSE(files.exists("out"));

  FakeFileSystem again;
  again.addFile("in", "abc");
  const con::testing::RunResult done = runTinlock({"D", "in", "out"}, "\r\rpw\r", &again);
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(lastLine(done.screen), "Decoding 100%");
  EXPECT_EQ(again.contents("out"), model::code(std::string("abc"), model::seed("pw"), true));
}

TEST(Pass, BreakAtThePasswordEndsWithoutOutput) {
  struct Case {
    const char* what;
    bool outputExists;
  };
  const Case cases[] = {{"new output", false}, {"existing output", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.addFile("in", "abc");
    if (c.outputExists) files.addFile("out", "old");
    con::HeadlessBackend backend(true);
    backend.recordFlushes(false);
    backend.typeAt(50, "pass");
    backend.breakAt(20);
    con::testing::Run run;
    run.args = {"C", "in", "out"};
    run.files = &files;
    const auto result = con::testing::runProgram(run, tinlockMain, &backend);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(lastLine(result.screen), "Enter Password : ^C");
    EXPECT_EQ(files.exists("out"), c.outputExists);
    if (c.outputExists) {
      EXPECT_EQ(files.contents("out"), "old");
    }
    EXPECT_EQ(files.paths().size(), c.outputExists ? 2u : 1u);
  }
}

TEST(Pass, PasswordRulesShowInTheOutput) {
  struct Case {
    std::string password;
    std::vector<uint8_t> firstBytes;  // of eight zero bytes encoded
  };
  const Case cases[] = {
      {"A", {41, 183, 135, 82, 201, 163, 214, 48}},
      {"a", {41, 183, 135, 82, 201, 163, 214, 48}},
      {"secret", {58, 218, 202, 255, 136, 180, 94, 76}},
      {"SeCrEt", {58, 218, 202, 255, 136, 180, 94, 76}},
      {"Tinderlock", {48, 206, 192, 167, 13, 217, 101, 202}},
      {"aaaaaaaaaaaaaaaa", {214, 89, 83, 101, 242, 64, 84, 166}},
      {"AAAAAAAAAAAAAAAA and the rest does not count", {214, 89, 83, 101, 242, 64, 84, 166}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    FakeFileSystem files;
    files.addFile("zeros", std::string(8, '\0'));
    ASSERT_EQ(runTinlock({"C", "zeros", "out"}, c.password + "\r", &files).exitCode, 0);
    const std::string out = files.contents("out");
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.firstBytes);
  }
}

// A password is used whole or not at all: a file coded without a character of it would not
// decode with that password elsewhere.
TEST(Pass, APasswordCharacterThePcSetLacksIsNeverDropped) {
  struct Case {
    const char* what;
    std::string line;
    const char* refusal;  // "" when the password is used
    std::string key;      // what it codes as
  };
  const char* const lacking = "[Tinderlock Error] The password holds a character the PC set lacks.";
  const char* const notUtf8 = "[Tinderlock Error] The password is not UTF-8 text.";
  const Case cases[] = {
      {"PC letters", "\xc3\xa9t\xc3\xa9 gr\xc3\xbc\xc3\x9f", "", "\x82t\x82 gr\x81\xe1"},
      {"ASCII punctuation", "a!b?{}~", "", "a!b?{}~"},
      {"a letter beyond the PC set", "z\xc5\x82oty\xe2\x82\xac", lacking, ""},
      {"nothing but such letters", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", lacking, ""},
      {"past the 26th character", std::string(30, 'a') + "\xe2\x82\xac", lacking, ""},
      {"a Latin-1 byte",
       "ab\xe9"
       "cd",
       notUtf8, ""},
      {"a cut sequence at the end", "abc\xe2\x82", notUtf8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Piped, such a line ends the program before the output is made.
    FakeFileSystem files;
    files.addFile("in", "abc");
    const con::testing::RunResult run = runTinlock({"C", "in", "out"}, c.line + "\r", &files);
    if (*c.refusal != 0) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(lastLine(run.screen), c.refusal);
      EXPECT_FALSE(files.exists("out"));
    } else {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(files.contents("out"), encoded("abc", c.key));
    }
  }
}

// Typed, the keys the PC set lacks are left out of the password with a bell each.
TEST(Pass, TypedKeysThePcSetLacksRingAndAreNotTaken) {
  FakeFileSystem files;
  files.addFile("in", "abc");
  con::HeadlessBackend backend(true);
  backend.recordFlushes(false);
  backend.type("z\xc5\x82oty\xe2\x82\xac\xe9\r");
  con::testing::Run run;
  run.args = {"C", "in", "out"};
  run.files = &files;
  const auto result = con::testing::runProgram(run, tinlockMain, &backend);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.screen.bellCount(), 3u);
  EXPECT_EQ(files.contents("out"), encoded("abc", "zoty"));
}

TEST(Pass, KeepsTwentySixCharactersOfALongLine) {
  FakeFileSystem files;
  files.addFile("in", "x");
  runTinlock({"C", "in", "out"}, "abcdefghijklmnopqrstuvwxyz{|}~ and more\r", &files);
  EXPECT_EQ(tl.Password, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  runTinlock({"C", "in", "out"}, "{ab}~\r", &files);
  EXPECT_EQ(tl.Password, std::string("{AB}~") + std::string(21, '\0'));
}

TEST(Pass, RoundTripsEverySize) {
  const std::size_t sizes[] = {
      0, 1, 99, 100, 5119, 5120, 5121, kChunkSize - 1, kChunkSize + 1, 3 * 1024 * 1024 + 17};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    FakeFileSystem files;
    const std::string plain = someBytes(size, static_cast<uint32_t>(size));
    files.addFile("plain", plain);
    ASSERT_EQ(runTinlock({"C", "plain", "coded"}, "Round Trip\r", &files).exitCode, 0);
    ASSERT_EQ(runTinlock({"D", "coded", "back"}, "ROUND TRIP\r", &files).exitCode, 0);
    EXPECT_TRUE(files.contents("coded") == encoded(plain, "Round Trip"));
    EXPECT_TRUE(files.contents("back") == plain);
    EXPECT_EQ(tl.InputSize, static_cast<int64_t>(size));
    // Another password decodes to other bytes of the same length, without a word.
    ASSERT_EQ(runTinlock({"D", "coded", "wrong"}, "Round Trap\r", &files).exitCode, 0);
    EXPECT_EQ(files.contents("wrong").size(), size);
    if (size > 0) {
      EXPECT_FALSE(files.contents("wrong") == plain);
    }
  }
}

// The figures written on the "Encoding" line, in order: each complete write leaves the
// cursor just after its "%  " (a flush that shows nothing new is passed over).
std::vector<int> shownFigures(const std::vector<con::Screen>& flushes) {
  std::vector<int> figures;
  for (std::size_t i = 0; i < flushes.size(); ++i) {
    const con::Screen& screen = flushes[i];
    if (i > 0 && screen.sameContent(flushes[i - 1])) continue;
    const int y = screen.cursorY();
    const std::string row = con::testing::rowText(screen, y);
    if (row.rfind("Encoding ", 0) != 0 || row.size() < 11) continue;
    const std::string figure = row.substr(9, row.find('%') - 9);
    if (screen.cursorX() == 9 + static_cast<int>(figure.size()) + 3) {
      figures.push_back(std::stoi(figure));
    }
  }
  return figures;
}

// The figures of a pass in 5120-byte blocks: one per block read, the empty last read
// included, while the quotient is at most 100.
std::vector<int> blockFigures(int64_t size) {
  std::vector<int> figures;
  const int64_t divisor = size / 100;
  if (divisor == 0) return figures;
  const int64_t reads = (size + 5119) / 5120 + 1;
  for (int64_t r = 1; r <= reads; ++r) {
    if (5120 * r / divisor <= 100) figures.push_back(static_cast<int>(5120 * r / divisor));
  }
  return figures;
}

TEST(Pass, ProgressFiguresAreThoseOfFiveKilobyteBlocks) {
  struct Case {
    std::size_t size;
    std::vector<int> firstFigures;
    int64_t processed;
  };
  const Case cases[] = {
      {1000000, {0, 1, 1, 2, 2, 3}, 197 * 5120},
      {5120, {100}, 2 * 5120},
      {5121, {100}, 3 * 5120},
      {10240, {50, 100}, 3 * 5120},
      {99, {}, 2 * 5120},
      {1, {}, 2 * 5120},
      {0, {}, 5120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    FakeFileSystem files;
    files.addFile("in", someBytes(c.size));
    const con::testing::RunResult run = runTinlock({"C", "in", "out"}, "pw\r", &files, true);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<int> figures = shownFigures(run.flushes);
    EXPECT_EQ(figures, blockFigures(static_cast<int64_t>(c.size)));
    ASSERT_GE(figures.size(), c.firstFigures.size());
    EXPECT_EQ(std::vector<int>(figures.begin(), figures.begin() + c.firstFigures.size()),
              c.firstFigures);
    EXPECT_EQ(tl.ProcessedCount, c.processed);
    EXPECT_EQ(lastLine(run.screen), "Encoding 100%");
  }
}

TEST(Pass, ShortWritesAreRetriedForTheRest) {
  FakeFileSystem files;
  const std::string plain = someBytes(20000);
  files.addFile("in", plain);
  files.limitWrites(777);
  EXPECT_EQ(runTinlock({"C", "in", "out"}, "pw\r", &files).exitCode, 0);
  EXPECT_TRUE(files.contents("out") == encoded(plain, "pw"));
}

TEST(Pass, FaultsStopWithTheRuntimeErrorAndLeaveNoTrace) {
  struct Case {
    const char* what;
    Op op;
    int error;
    int skip;
    bool outputExists;
    std::string line;
    std::string above;  // the row above the error line stays as it was
    int count = 1;
  };
  // The calls before the pass: fileExists asks what the input is, opens it and closes it;
  // the same-file test asks about both names; an existing output is probed (opened and closed).
  const Case cases[] = {
      {"open the input", Op::OpenRead, EACCES, 1, false, "Runtime error 013 at 0000:0118.",
       "Enter Password :"},
      {"input size", Op::Info, EIO, 3, false, "Runtime error 005 at 0000:012D.",
       "Enter Password :"},
      {"probe the output", Op::OpenWrite, EACCES, 0, true, "Runtime error 013 at 0000:0163.",
       "Encoding"},
      // Where an unnamed file fails, the hidden named one is tried.
      {"create the output", Op::Create, EROFS, 0, false, "Runtime error 030 at 0000:0163.",
       "Encoding", 2},
      {"first read", Op::Read, EIO, 0, false, "Runtime error 005 at 0000:01B4.", "Encoding"},
      {"second read", Op::Read, EIO, 1, true, "Runtime error 005 at 0000:01B4.", "Encoding 33%"},
      {"first write", Op::Write, ENOSPC, 0, false, "Runtime error 028 at 0000:01E9.", "Encoding"},
      {"second write", Op::Write, ENOSPC, 1, true, "Runtime error 028 at 0000:01E9.",
       "Encoding 33%"},
      {"close the input", Op::Close, EIO, 1, false, "Runtime error 005 at 0000:0215.",
       "Encoding 100%"},
      {"sync the output", Op::Sync, EIO, 0, true, "Runtime error 005 at 0000:0230.",
       "Encoding 100%"},
      // Linux's EDQUOT by its number: the C library of Windows has no name for it.
      {"close the output", Op::Close, 122, 3, true, "Runtime error 122 at 0000:0230.",
       "Encoding 100%"},
      {"rename", Op::Rename, EXDEV, 0, true, "Runtime error 018 at 0000:0247.", "Encoding 100%"},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed file" : ", named file"));
      FakeFileSystem files;
      files.unnamedFiles = unnamed;
      const std::string plain = someBytes(3 * kChunkSize);
      files.addFile("in", plain);
      if (c.outputExists) files.addFile("out", "old output");
      files.failOn(c.op, c.error, c.skip, c.count);
      const con::testing::RunResult run = runTinlock({"C", "in", "out"}, "pw\r", &files);
      EXPECT_EQ(run.exitCode, c.error);
      EXPECT_EQ(lastLine(run.screen), c.line);
      const std::vector<std::string> rows = screenText(run.screen);
      const auto errorRow = std::find(rows.begin(), rows.end(), c.line);
      ASSERT_NE(errorRow, rows.begin());
      EXPECT_EQ(*(errorRow - 1), c.above);
      EXPECT_TRUE(files.contents("in") == plain);
      EXPECT_EQ(files.exists("out"), c.outputExists);
      if (c.outputExists) {
        EXPECT_EQ(files.contents("out"), "old output");
      }
      EXPECT_EQ(files.paths().size(), c.outputExists ? 2u : 1u);
      EXPECT_EQ(files.openHandles(), 0);
    }
  }
}

// What finishes a pass, in order: the fake's syncs, links and renames, and "commit" with the
// last line when the console hands what it shows to the output.
class FinishingFiles : public FakeFileSystem {
 public:
  explicit FinishingFiles(std::vector<std::string>* steps) : steps_(steps) {}
  // The name "out" is taken by another program just before the pass links its file there.
  bool takeTheName = false;

  int sync(con::FileHandle file) override {
    steps_->push_back("sync");
    return FakeFileSystem::sync(file);
  }
  int link(con::FileHandle file, const std::string& path) override {
    steps_->push_back("link " + hidden(path));
    if (takeTheName && path == "out") addFile("out", "another program's");
    return FakeFileSystem::link(file, path);
  }
  int rename(const std::string& from, const std::string& to) override {
    steps_->push_back("rename " + hidden(from) + " " + to);
    return FakeFileSystem::rename(from, to);
  }

 private:
  // The random part of a hidden name is left out.
  static std::string hidden(const std::string& name) {
    return name.rfind(".tinlock-", 0) == 0 && name.size() == 21 ? ".tinlock-*.tmp" : name;
  }
  std::vector<std::string>* steps_;
};

// A console that records its commits; failing, it cannot write the screen that shows "100%".
class CommittingBackend : public con::HeadlessBackend {
 public:
  CommittingBackend(std::vector<std::string>* steps, bool failAtTheEnd)
      : HeadlessBackend(false), steps_(steps), fail_(failAtTheEnd) {
    recordFlushes(false);
  }
  con::WriteResult flush(const con::Screen& screen, con::FlushReason why) override {
    if (fail_ && lastLine(screen).find("100%") != std::string::npos) return {EPIPE};
    if (why == con::FlushReason::Commit) steps_->push_back("commit " + lastLine(screen));
    return HeadlessBackend::flush(screen, why);
  }

 private:
  std::vector<std::string>* steps_;
  bool fail_;
};

TEST(Pass, TheLastLineIsWrittenBeforeTheOutputTakesItsName) {
  struct Case {
    const char* what;
    bool unnamed, outputExists, takeTheName;
    std::vector<std::string> steps;
  };
  const std::string shown = "commit Encoding 100%";
  const Case cases[] = {
      {"new output, unnamed file", true, false, false, {shown, "link out"}},
      {"existing output, unnamed file",
       true,
       true,
       false,
       {"sync", shown, "link .tinlock-*.tmp", "rename .tinlock-*.tmp out"}},
      {"the name taken during the pass",
       true,
       false,
       true,
       {shown, "link out", "sync", "link .tinlock-*.tmp", "rename .tinlock-*.tmp out"}},
      {"new output, named file", false, false, false, {shown, "rename .tinlock-*.tmp out"}},
      {"existing output, named file",
       false,
       true,
       false,
       {"sync", shown, "rename .tinlock-*.tmp out"}},
  };
  for (const Case& c : cases) {
    for (const bool consoleFails : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (consoleFails ? ", console fails" : ""));
      std::vector<std::string> steps;
      FinishingFiles files(&steps);
      files.unnamedFiles = c.unnamed;
      files.takeTheName = c.takeTheName;
      files.addFile("in", "fifty bytes, too few for a progress figure ........");
      if (c.outputExists) files.addFile("out", "old output");
      CommittingBackend backend(&steps, consoleFails);
      con::testing::Run run;
      run.args = {"C", "in", "out"};
      run.keys = "pw\r";
      run.files = &files;
      const int exitCode = con::testing::runProgram(run, tinlockMain, &backend).exitCode;
      EXPECT_EQ(files.openHandles(), 0);
      if (consoleFails) {
        // The error stop, and the output as it was.
        EXPECT_EQ(exitCode, EPIPE);
        EXPECT_EQ(files.exists("out"), c.outputExists);
        if (c.outputExists) {
          EXPECT_EQ(files.contents("out"), "old output");
        }
        EXPECT_EQ(files.paths().size(), c.outputExists ? 2u : 1u);
        continue;
      }
      EXPECT_EQ(exitCode, 0);
      EXPECT_EQ(steps, c.steps);
      EXPECT_EQ(files.contents("out"),
                encoded("fifty bytes, too few for a progress figure ........", "pw"));
      EXPECT_EQ(files.paths(), (std::vector<std::string>{"in", "out"}));
    }
  }
}

// Once "100%" stands, a failure to name the output is the error stop below that line, and
// an existing output stays whole.
TEST(Pass, FailuresAfterTheLastLineStopBelowIt) {
  struct Case {
    const char* what;
    bool unnamed, outputExists;
    Op op;
    int error, skip;
    std::string line;
  };
  const Case cases[] = {
      {"rename, unnamed file", true, true, Op::Rename, EXDEV, 0, "Runtime error 018 at 0000:0247."},
      {"rename, named file", false, true, Op::Rename, EXDEV, 0, "Runtime error 018 at 0000:0247."},
      {"rename of a new output", false, false, Op::Rename, EACCES, 0,
       "Runtime error 013 at 0000:0247."},
      {"link of a new output", true, false, Op::Link, EMLINK, 0, "Runtime error 031 at 0000:0247."},
      {"link beside an existing output", true, true, Op::Link, ENOSPC, 0,
       "Runtime error 028 at 0000:0247."},
      // After fileExists' close and the input's: a new output is linked, then closed.
      {"close of a linked new output", true, false, Op::Close, EIO, 2,
       "Runtime error 005 at 0000:0230."},
      {"close beside an existing output", true, true, Op::Close, EIO, 3,
       "Runtime error 005 at 0000:0230."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.unnamedFiles = c.unnamed;
    files.addFile("in", "too few bytes for a figure");
    if (c.outputExists) files.addFile("out", "old output");
    files.failOn(c.op, c.error, c.skip);
    const con::testing::RunResult run = runTinlock({"C", "in", "out"}, "pw\r", &files);
    EXPECT_EQ(run.exitCode, c.error);
    const std::vector<std::string> rows = screenText(run.screen);
    const auto errorRow = std::find(rows.begin(), rows.end(), c.line);
    ASSERT_NE(errorRow, rows.end());
    ASSERT_NE(errorRow, rows.begin());
    EXPECT_EQ(*(errorRow - 1), "Encoding 100%");
    EXPECT_EQ(files.exists("out"), c.outputExists);
    if (c.outputExists) {
      EXPECT_EQ(files.contents("out"), "old output");
    }
    EXPECT_EQ(files.paths().size(), c.outputExists ? 2u : 1u);
    EXPECT_EQ(files.openHandles(), 0);
  }
}

// A figure stands for a block whose bytes are written: never for one that a full disk
// refused. Writes here take 7000 bytes at a time until the disk is full.
TEST(Pass, ProgressNeverRunsAheadOfTheOutput) {
  struct Case {
    int writes;  // that succeed
    std::string above;
  };
  const Case cases[] = {{0, "Encoding"}, {1, "Encoding 0%"}, {100, "Encoding 69%"}};
  const int64_t size = 1000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    FakeFileSystem files;
    files.addFile("in", someBytes(size));
    files.limitWrites(7000);
    files.failOn(Op::Write, ENOSPC, c.writes);
    const con::testing::RunResult run = runTinlock({"C", "in", "out"}, "pw\r", &files, true);
    EXPECT_EQ(run.exitCode, ENOSPC);
    const std::vector<std::string> rows = screenText(run.screen);
    const auto errorRow = std::find(rows.begin(), rows.end(), "Runtime error 028 at 0000:01E9.");
    ASSERT_NE(errorRow, rows.end());
    EXPECT_EQ(*(errorRow - 1), c.above);
    std::vector<int> figures = blockFigures(size);
    figures.resize(static_cast<std::size_t>(7000 * c.writes / 5120));
    EXPECT_EQ(shownFigures(run.flushes), figures);
  }
}

// The picture of the progress line once `written` bytes of a file of `size` are written.
std::string progressLine(uint64_t written, int64_t size) {
  const std::vector<int> figures = blockFigures(size);
  const std::size_t shown = static_cast<std::size_t>(written / 5120);
  return shown == 0 ? "Encoding" : "Encoding " + std::to_string(figures[shown - 1]) + "%";
}

// With the reads ahead of the writes, a figure still waits for its write, and a failure stops
// the pass as it would have in turn: a write that failed before a read did is the stop.
TEST(Pass, TheWriterThreadLagsBehindTheReads) {
  struct Case {
    const char* what;
    int failedWrite;  // -1: none
    int failedRead;   // -1: none
    int exitCode;
    std::string line;
    uint64_t written;  // when the pass stops
  };
  const int64_t size = 6 * kChunkSize + 1000;
  const Case cases[] = {
      {"no failure", -1, -1, 0, "Encoding 100%", static_cast<uint64_t>(size)},
      {"the first write", 0, -1, ENOSPC, "Runtime error 028 at 0000:01E9.", 0},
      // Seven writes a chunk: the second of the third chunk, and the short last chunk's one.
      {"a write in the third chunk", 15, -1, ENOSPC, "Runtime error 028 at 0000:01E9.",
       2 * kChunkSize + 100000},
      {"the last write", 42, -1, ENOSPC, "Runtime error 028 at 0000:01E9.", 6 * kChunkSize},
      {"a read with two chunks to write", -1, 2, EIO, "Runtime error 005 at 0000:01B4.",
       2 * kChunkSize},
      {"a read after a failed write", 3, 2, ENOSPC, "Runtime error 028 at 0000:01E9.", 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedFiles files;
    const std::string plain = someBytes(static_cast<std::size_t>(size));
    files.addFile("in", plain);
    if (c.failedWrite >= 0) files.failOn(Op::Write, ENOSPC, c.failedWrite);
    if (c.failedRead >= 0) files.failOn(Op::Read, EIO, c.failedRead);
    WatchingBackend backend(files, size);
    backend.recordFlushes(false);
    const con::testing::RunResult run = runWatched(files, backend);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(files.written(), c.written);
    EXPECT_EQ(backend.figuresAhead, 0);
    const std::vector<std::string> rows = screenText(run.screen);
    const auto last = std::find(rows.begin(), rows.end(), c.line);
    ASSERT_NE(last, rows.end());
    if (c.exitCode == 0) {
      EXPECT_TRUE(files.contents("out") == encoded(plain, "pw"));
      continue;
    }
    EXPECT_EQ(*(last - 1), progressLine(c.written, size));
    EXPECT_FALSE(files.exists("out"));
    EXPECT_EQ(files.paths().size(), 1u);
    EXPECT_EQ(files.openHandles(), 0);
  }
}

}  // namespace
}  // namespace tinlock
