#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/process.h"
#include "console/runtime.h"
#include "console/testing/expect.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"

namespace con {
namespace {

using testing::expectScreen;
using testing::rowText;
using testing::runProgram;

// Reads `count` keys and gives back what readKey returned.
std::vector<int> readKeys(HeadlessBackend& backend, int count, int* exitCode = nullptr) {
  std::vector<int> got;
  const int code = run(backend, [&]() -> int {
    for (int i = 0; i < count; ++i) got.push_back(readKey());
    return 0;
  });
  if (exitCode) *exitCode = code;
  return got;
}

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> keys;
};

TEST(ConsoleTest, ReadKeyGivesCharactersAndScanCodes) {
  const KeyCase cases[] = {
      {"letters", "aZ", {'a', 'Z'}},
      {"Enter", "\r", {13}},
      {"Up arrow", "\x1b[A", {0, 72}},
      {"Page Down then a letter", "\x1b[6~x", {0, 81, 'x'}},
      {"F12", "\x1b[24~", {0, 134}},
      {"Alt-X", "\x1bx", {0, 45}},
      {"Delete byte is Backspace", "\x7f", {8}},
      {"Backspace byte", "\x08", {8}},
      {"UTF-8 e acute is code 130", "\xc3\xa9", {130}},
      {"UTF-8 smiley has no code and is dropped",
       "\xe2\x98\xba"
       "a",
       {'a'}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool interactive : {true, false}) {
      HeadlessBackend backend(interactive);
      backend.type(c.typed);
      int code = -1;
      EXPECT_EQ(readKeys(backend, static_cast<int>(c.keys.size()), &code), c.keys);
      EXPECT_EQ(code, 0);
    }
  }
}

TEST(ConsoleTest, LoneEscAfterItsTimeout) {
  HeadlessBackend backend;
  backend.type("\x1b");
  backend.pause(500);
  backend.type("a");
  EXPECT_EQ(readKeys(backend, 2), (std::vector<int>{27, 'a'}));
  // The Esc was given after its timeout, not when the next byte came.
  EXPECT_GE(backend.clock(), 500);
}

TEST(ConsoleTest, KeyPendingSeesTypedKeysOnlyWhenInteractive) {
  struct Case {
    bool interactive;
    std::vector<bool> answers;  // before the delay, after it, after reading one key
  };
  const Case cases[] = {
      {true, {false, true, false}},
      {false, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interactive);
    HeadlessBackend backend(c.interactive);
    backend.typeAt(100, "k");
    std::vector<bool> answers;
    int key = -1;
    run(backend, [&] {
      answers.push_back(keyPending());
      delayMs(150);
      answers.push_back(keyPending());
      key = readKey();
      answers.push_back(keyPending());
      return 0;
    });
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(key, 'k');
  }
}

// A backend with a coarse clock that the test moves by hand, as a real one moves at ticks.
class CoarseClockBackend : public HeadlessBackend {
 public:
  CoarseClockBackend() : HeadlessBackend(true) {}
  int64_t coarseNowMs() override { return coarse; }
  int64_t coarse = 0;
};

// Asked once a row, keyPending looks at the keyboard again when the coarse clock has moved,
// and after 256 calls where it stands still.
TEST(ConsoleTest, KeyPendingLooksAgainWhenTheCoarseClockMovesOrAfterManyCalls) {
  struct Case {
    const char* what;
    bool moveTheCoarseClock;
    int callsUntilSeen;  // after the key has come
  };
  const Case cases[] = {
      {"the coarse clock moves", true, 1},
      {"the coarse clock stands still", false, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoarseClockBackend backend;
    backend.typeAt(10, "k");
    int calls = 0;
    run(backend, [&] {
      EXPECT_FALSE(keyPending());  // a look, before the key
      backend.sleepMs(20);         // the key has come; the coarse clock may not have moved
      if (c.moveTheCoarseClock) backend.coarse = 4;
      while (calls < 1000 && !keyPending()) ++calls;
      ++calls;
      return 0;
    });
    EXPECT_EQ(calls, c.callsUntilSeen);
  }
}

TEST(ConsoleTest, KeyPendingSeesTheSecondHalf) {
  for (const bool interactive : {true, false}) {
    HeadlessBackend backend(interactive);
    backend.type("\x1b[B");
    bool pending = false;
    int scan = -1;
    run(backend, [&] {
      EXPECT_EQ(readKey(), 0);
      pending = keyPending();
      scan = readKey();
      return 0;
    });
    EXPECT_TRUE(pending);
    EXPECT_EQ(scan, 80);
  }
}

TEST(ConsoleTest, CtrlCAtReadKeyDiscardsWaitingKeys) {
  // Typed ahead on a terminal, the Ctrl-C is seen before the keys waiting in front of it.
  HeadlessBackend backend(true);
  backend.type(
      "ab\x03"
      "cd");
  std::vector<int> keys;
  const int code = run(backend, [&]() -> int {
    write("prompt");
    for (;;) keys.push_back(readKey());
  });
  EXPECT_EQ(code, 255);
  EXPECT_TRUE(keys.empty());
  expectScreen(backend.finalScreen(), {"prompt^C", ""});
  EXPECT_EQ(backend.finalScreen().cursorY(), 1);
}

// A backend whose screen is hidden (a notice stands in) until a time on its clock.
class HiddenUntil : public HeadlessBackend {
 public:
  explicit HiddenUntil(int64_t shownAtMs) : shownAt_(shownAtMs) {}
  bool screenHidden() const override { return clock() < shownAt_; }

 private:
  int64_t shownAt_;
};

TEST(ConsoleTest, KeysWhileTheScreenIsHiddenRingAndAreDropped) {
  struct Case {
    const char* name;
    std::string early;  // typed at time 0, while hidden
    std::string late;   // typed at time 500, once shown
    int exitCode;
    std::vector<int> keys;  // what the program read
    uint64_t bells;
  };
  const Case cases[] = {
      {"each key rings, none acts", " 0y", "x", 0, {'x'}, 3},
      {"a key without a character is dropped whole", "\x1b[B", "x", 0, {'x'}, 1},
      {"Ctrl-C still breaks off", "a\x03", "x", 255, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HiddenUntil backend(100);
    backend.type(c.early);
    backend.typeAt(500, c.late);
    std::vector<int> keys;
    bool pendingWhileHidden = false;
    const int code = run(backend, [&] {
      pendingWhileHidden = keyPending();
      keys.push_back(readKey());
      return 0;
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_FALSE(pendingWhileHidden);
    if (c.exitCode == 0) {
      EXPECT_EQ(keys, c.keys);
    }
    EXPECT_EQ(backend.finalScreen().bellCount(), c.bells);
  }
}

TEST(ConsoleTest, CtrlCInAScriptActsWhenItIsReached) {
  HeadlessBackend backend(false);
  backend.type(
      "ab\x03"
      "cd");
  std::vector<int> keys;
  const int code = run(backend, [&]() -> int {
    for (;;) {
      keys.push_back(readKey());
      writeChar(static_cast<uint8_t>(keys.back()));
    }
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b'}));
  expectScreen(backend.finalScreen(), {"ab^C"});
}

TEST(ConsoleTest, CtrlCStopsLongOutputOnATerminal) {
  struct Case {
    bool interactive;
    int exitCode;
  };
  for (const Case c : {Case{true, 255}, Case{false, 0}}) {
    SCOPED_TRACE(c.interactive);
    HeadlessBackend backend(c.interactive);
    backend.recordFlushes(false);
    backend.type("\x03");
    int written = 0;
    const int code = run(backend, [&]() -> int {
      for (; written < 100000; ++written) {
        writeInt(written);
        writeLineEnd();
      }
      return 0;
    });
    EXPECT_EQ(code, c.exitCode);
    // On a terminal the output stops at once; a script's Ctrl-C waits for a key prompt.
    if (c.interactive)
      EXPECT_LT(written, 10);
    else
      EXPECT_EQ(written, 100000);
  }
}

TEST(ConsoleTest, BreakFromOutsideDuringDelaysAndChecks) {
  struct Case {
    const char* name;
    std::function<void(HeadlessBackend&)> work;  // called over and over
  };
  const Case cases[] = {
      {"delayMs", [](HeadlessBackend&) { delayMs(100); }},
      {"checkBreak in long work without output",
       [](HeadlessBackend& backend) {
         backend.sleepMs(10);
         checkBreak();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend backend(false);
    backend.breakAt(250);
    int rounds = 0;
    const int code = run(backend, [&]() -> int {
      for (; rounds < 100; ++rounds) c.work(backend);
      return 0;
    });
    EXPECT_EQ(code, 255);
    EXPECT_LT(rounds, 100);
    EXPECT_GE(backend.clock(), 250);
    EXPECT_EQ(rowText(backend.finalScreen(), 0), "^C");
  }
}

TEST(ConsoleTest, EndOfInputAtAKeyWaitEndsAsCtrlBreak) {
  HeadlessBackend backend(false);
  backend.type("y");
  std::vector<int> keys;
  const int code = run(backend, [&]() -> int {
    write("Sure? ");
    for (;;) keys.push_back(readKey());
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(keys, std::vector<int>{'y'});
  expectScreen(backend.finalScreen(), {"Sure? ^C"});
}

// A script may end without a line end after its last line: typed characters at a line input
// are that line, and only a wait with nothing typed ends as on Ctrl-Break.
TEST(ConsoleTest, EndOfScriptedInputFinishesATypedLine) {
  struct Case {
    const char* name;
    std::string keys;
    bool interactive;
    bool password;
    bool failedRead;
    std::vector<std::string> screen;
  };
  const Case cases[] = {
      {"a typed line",
       "one\rtwo",
       false,
       false,
       false,
       {"? one", "[one]", "? two", "[two]", "? ^C"}},
      {"a password", "secret", false, true, false, {"?", "[secret]", "? ^C"}},
      {"nothing typed", "one\n", false, false, false, {"? one", "[one]", "? ^C"}},
      {"typed and erased", "ab\b\b", false, false, false, {"? ^C"}},
      {"erased with Esc", "ab\x1b", false, false, false, {"? ^C"}},
      {"a terminal that goes away", "ab", true, false, false, {"? ab^C"}},
      {"a read that fails", "ab", false, false, true, {"? ab^C"}},
  };
  struct MaybeFailing : HeadlessBackend {
    MaybeFailing(bool interactive, bool fails) : HeadlessBackend(interactive), fails(fails) {}
    int inputError() const override { return fails ? EIO : 0; }
    bool fails;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaybeFailing backend(c.interactive, c.failedRead);
    backend.type(c.keys);
    const int code = run(backend, [&]() -> int {
      for (;;) {
        write("? ");
        write("[" + (c.password ? readPassword() : readLine()) + "]");
        writeLineEnd();
      }
    });
    EXPECT_EQ(code, 255);
    expectScreen(backend.finalScreen(), c.screen);
  }
}

// An input that fails is not an input that ended: the program's handler hears of the error;
// without one it ends as at the end of its input.
TEST(ConsoleTest, AFailedInputReadGoesToTheReadFailureHandler) {
  struct FailingInput : HeadlessBackend {
    FailingInput() : HeadlessBackend(false) {}
    int inputError() const override { return EIO; }
  };
  for (const bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler);
    FailingInput backend;
    int heard = 0;
    if (withHandler)
      setReadFailureHandler([&](int error) {
        heard = error;
        exitProgram(error);
      });
    const int code = run(backend, [] { return readKey(); });
    setReadFailureHandler(nullptr);
    EXPECT_EQ(code, withHandler ? EIO : 255);
    EXPECT_EQ(heard, withHandler ? EIO : 0);
  }
}

TEST(ConsoleTest, ExitProgramRunsDestructorsOnTheWay) {
  struct Cleanup {
    bool* done;
    ~Cleanup() { *done = true; }
  };
  HeadlessBackend backend;
  bool cleaned = false;
  const int code = run(backend, [&]() -> int {
    Cleanup cleanup{&cleaned};
    [] { exitProgram(7); }();
    return 0;
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(backend.exitCode(), 7);
}

TEST(ConsoleTest, FlushesRecordPassingStates) {
  HeadlessBackend backend;
  run(backend, [] {
    write("Encoding ");
    for (int q = 0; q <= 3; ++q) {
      moveCursor(10, 1);
      writeInt(q);
      write("%  ");
    }
    return 0;
  });
  // Each figure, written over the last, shows in some flushed screen.
  std::vector<std::string> figures;
  for (const Screen& s : backend.flushes()) {
    const std::string row = rowText(s, 0);
    if (row.back() == '%' && (figures.empty() || figures.back() != row)) figures.push_back(row);
  }
  EXPECT_EQ(figures,
            (std::vector<std::string>{"Encoding 0%", "Encoding 1%", "Encoding 2%", "Encoding 3%"}));
}

// The headless backend with a terminal's flush interval and a record of when flushes came.
class ClockedBackend : public HeadlessBackend {
 public:
  ClockedBackend() : HeadlessBackend(true) { recordFlushes(false); }
  int periodicFlushMs() const override { return 30; }
  WriteResult flush(const Screen& screen, FlushReason why) override {
    if (why == FlushReason::Periodic) periodic.push_back(clock());
    return HeadlessBackend::flush(screen, why);
  }
  std::vector<int64_t> periodic;
};

TEST(ConsoleTest, OutputFlushesAboutEvery30Milliseconds) {
  for (const int stepMs : {0, 1, 3, 7, 45}) {
    SCOPED_TRACE(stepMs);
    ClockedBackend backend;
    run(backend, [&] {
      for (int i = 0; i < 3000; ++i) {
        backend.sleepMs(i % 10 == 0 ? stepMs * 10 : 0);  // work between the output calls
        write("x");
      }
      return 0;
    });
    if (stepMs == 0) {
      EXPECT_TRUE(backend.periodic.empty());  // the clock stood still: no flush was due
      continue;
    }
    ASSERT_GE(backend.periodic.size(), 2u);
    for (std::size_t i = 1; i < backend.periodic.size(); ++i) {
      const int64_t gap = backend.periodic[i] - backend.periodic[i - 1];
      EXPECT_GE(gap, 30);
      EXPECT_LE(gap, std::max<int64_t>(40, stepMs * 10))
          << "between flush " << i - 1 << " and " << i;
    }
  }
}

// Work that comes slowly after a burst of output (blocks from a slow source, rare result
// rows) still shows within about 30 ms and sees a Ctrl-C typed meanwhile.
TEST(ConsoleTest, SlowWorkAfterABurstOfOutputStillFlushesSoon) {
  struct Case {
    const char* name;
    std::function<void()> perStep;  // what the program calls once per slow step
  };
  const Case cases[] = {
      {"checkBreak per block", [] { checkBreak(); }},
      {"keyPending per row", [] { keyPending(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockedBackend backend;
    backend.typeAt(1000, "\x03");
    const int code = run(backend, [&] {
      for (int i = 0; i < 1000; ++i) write("x");  // the clock stands still meanwhile
      for (int i = 0; i < 1000; ++i) {
        backend.sleepMs(50);
        c.perStep();
        write("y");
      }
      return 0;
    });
    EXPECT_EQ(code, 255);
    EXPECT_LE(backend.clock(), 1050);
    ASSERT_FALSE(backend.periodic.empty());
    EXPECT_LE(backend.periodic.front(), 50);
  }
}

TEST(ConsoleTest, CtrlCTypedDuringOutputStopsItSoon) {
  ClockedBackend backend;
  backend.typeAt(500, "\x03");
  const int code = run(backend, [&] {
    for (int i = 0; i < 100000; ++i) {
      backend.sleepMs(1);
      write("x");
    }
    return 0;
  });
  EXPECT_EQ(code, 255);
  EXPECT_GE(backend.clock(), 500);
  EXPECT_LE(backend.clock(), 540);
}

struct IntCase {
  int64_t value;
  int width;
  const char* text;
};

TEST(ConsoleTest, WriteIntRightAligns) {
  const IntCase cases[] = {
      {0, 0, "0"},    {42, 0, "42"},       {42, 5, "   42"},
      {-7, 3, " -7"}, {12345, 3, "12345"}, {-2147483648LL, 0, "-2147483648"},
  };
  for (const IntCase& c : cases) {
    HeadlessBackend backend;
    run(backend, [&] {
      write("[");
      writeInt(c.value, c.width);
      write("]");
      return 0;
    });
    EXPECT_EQ(rowText(backend.finalScreen(), 0), "[" + std::string(c.text) + "]");
  }
}

TEST(ConsoleTest, EnvironmentComesFromTheTestMap) {
  HeadlessBackend backend;
  std::string kvdir, path = "unset";
  run(
      backend,
      [&] {
        kvdir = environment("KVDIR");
        path = environment("PATH");
        return 0;
      },
      testing::platformOf(nullptr, {{"KVDIR", "/tmp/kv"}}));
  EXPECT_EQ(kvdir, "/tmp/kv");
  EXPECT_EQ(path, "");
  EXPECT_NE(environment("PATH"), "");
}

TEST(ConsoleTest, RunProgramPassesArgumentsAndRestoresTheEnvironment) {
  con::testing::Run r;
  r.args = {"one two", "three"};
  r.env = {{"KVDIR", "x"}};
  r.keys = "q";
  std::vector<std::string> seen;
  std::string kvdir;
  const auto result = runProgram(r, [&](const std::vector<std::string>& words) {
    seen = words;
    kvdir = environment("KVDIR");
    write("key ");
    writeChar(static_cast<uint8_t>(readKey()));
    return 3;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"one two", "three"}));
  EXPECT_EQ(kvdir, "x");
  EXPECT_EQ(result.exitCode, 3);
  expectScreen(result.screen, {"key q"});
  EXPECT_FALSE(result.flushes.empty());
  EXPECT_NE(environment("PATH"), "");
}

// A backend whose output fails, as a closed pipe does.
class FailingBackend : public HeadlessBackend {
 public:
  WriteResult flush(const Screen&, FlushReason) override { return {EPIPE}; }
};

TEST(ConsoleTest, WriteFailureGoesToTheHandler) {
  FailingBackend backend;
  int seen = 0;
  setWriteFailureHandler([&](int error) {
    seen = error;
    exitProgram(40);
  });
  const int code = run(backend, [] {
    write("x");
    return 0;
  });
  setWriteFailureHandler(nullptr);
  EXPECT_EQ(seen, EPIPE);
  EXPECT_EQ(code, 40);
}

// The line names the program by the last part of argv[0].
TEST(ConsoleTest, WriteFailureByDefaultEndsWithOne) {
  char program[] = "/usr/local/bin/console_tests";
  char* argv[] = {program, nullptr};
  commandWords(1, argv);
  FailingBackend backend;
  ::testing::internal::CaptureStderr();
  const int code = run(backend, [] {
    write("x");
    return 0;
  });
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(message.rfind("console_tests: cannot write the output: ", 0), 0u) << message;
  EXPECT_NE(message.find("Broken pipe"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

}  // namespace
}  // namespace con
