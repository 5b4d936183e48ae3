#include "console/win32_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/win32_text.h"

namespace con::win32 {
namespace {

// What a console typically starts with: processed, line and echo input, window and mouse
// events, insert and Quick Edit with the extended flags; processed output with wrapping.
constexpr uint32_t kShellInput = 0x01F7;
constexpr uint32_t kShellOutput = 0x0003;

// One wait of the fake console: records that arrive, or something that happens.
struct Step {
  std::vector<InputRecord> records;
  bool ctrlBreak = false;
  bool close = false;
  int columns = 0, lines = 0;  // a new window size, when not 0
  int waitMs = 0;              // how long the wait took
};

// The console calls of one run, on a virtual clock.
class FakeHost : public Host {
 public:
  uint32_t inputMode = kShellInput, outputMode = kShellOutput;
  bool legacy = false;  // virtual-terminal processing is refused
  int columns = 80, lines = 25;
  std::deque<Step> steps;  // one per wait; when none is left the console input is gone
  std::string pipeInput;   // standard input as a pipe
  uint32_t writeError = 0;
  std::u16string console;  // what WriteConsoleW got
  std::string file;        // what WriteFile got
  bool armed = false;
  SavedModes emergency;
  bool closed = false;
  bool breakPending = false;
  int64_t now = 0;

  bool getMode(Stream s, uint32_t* mode) override {
    *mode = s == Stream::Input ? inputMode : outputMode;
    return true;
  }
  bool setMode(Stream s, uint32_t mode) override {
    if (s == Stream::Output && legacy && (mode & mode::kVirtualTerminalProcessing)) return false;
    (s == Stream::Input ? inputMode : outputMode) = mode;
    return true;
  }
  bool windowSize(int* c, int* l) override {
    *c = columns;
    *l = lines;
    return true;
  }
  uint32_t writeConsole(std::u16string_view text) override {
    if (writeError) return writeError;
    console += text;
    return 0;
  }
  uint32_t writeFile(std::string_view data) override {
    if (writeError) return writeError;
    file += data;
    return 0;
  }
  bool readRecords(int timeoutMs, std::vector<InputRecord>& out) override {
    if (steps.empty()) return false;
    Step step = steps.front();
    steps.pop_front();
    now += std::min(step.waitMs, timeoutMs < 0 ? step.waitMs : timeoutMs);
    if (step.columns) {
      columns = step.columns;
      lines = step.lines;
    }
    breakPending = breakPending || step.ctrlBreak;
    closed = closed || step.close;
    out.insert(out.end(), step.records.begin(), step.records.end());
    return true;
  }
  int readByte(int, uint32_t* error) override {
    *error = 0;
    if (pipeInput.empty()) return kEndOfInput;
    const auto byte = static_cast<uint8_t>(pipeInput.front());
    pipeInput.erase(0, 1);
    return byte;
  }
  int64_t nowMs() override { return now; }
  void sleepMs(int ms) override { now += ms; }
  bool takeBreak() override {
    const bool pending = breakPending;
    breakPending = false;
    return pending;
  }
  bool closing() override { return closed; }
  void armEmergency(const SavedModes& saved) override {
    armed = true;
    emergency = saved;
  }
  void disarmEmergency() override { armed = false; }

  std::string consoleText() const { return toUtf8(console); }
};

InputRecord key(char16_t ch, uint16_t virtualKey = 0, uint16_t scanCode = 0,
                uint32_t controlKeys = 0) {
  return {InputRecord::Type::Key, true, 1, virtualKey, scanCode, ch, controlKeys};
}
Step typed(std::vector<InputRecord> records) {
  Step step;
  step.records = std::move(records);
  return step;
}
Step ctrlBreak() {
  Step step;
  step.ctrlBreak = true;
  return step;
}
Step closeWindow() {
  Step step;
  step.close = true;
  return step;
}
// Nothing for a while: the wait's time runs out.
Step quiet() {
  Step step;
  step.waitMs = 250;
  return step;
}
// The window takes a new size, with a resize record or without one.
Step resizeTo(int columns, int lines, bool told) {
  Step step = quiet();
  if (told) step.records.push_back({InputRecord::Type::Resize});
  step.columns = columns;
  step.lines = lines;
  return step;
}

// The input mode while a full-screen program runs: window events on; line input, echo,
// processed input and VT input off; everything else as found.
constexpr uint32_t kFullScreenInput = (kShellInput | mode::kWindowInput) & ~0x0207u;
constexpr uint32_t kFullScreenOutput = kShellOutput | 0x0004 | 0x0008;

struct WayOut {
  const char* what;
  std::deque<Step> steps;
  int exitCode;
  const char* lastText;  // what the console shows last, or ""
};

// Each way a full-screen program can end puts both modes back as found and disarms the
// emergency restore; while it runs they are changed bit by bit.
TEST(Win32ConsoleBackend, ModesSetWhileRunningAndPutBackOnEveryWayOut) {
  const WayOut cases[] = {
      {"the program's own end", {typed({key(u'q')})}, 0, ""},
      {"Ctrl-C, a key", {typed({key(3, 'C', 46, 0x0008)})}, 255, "^C"},
      {"Ctrl-Break, an event", {ctrlBreak()}, 255, "^C"},
      {"the window closed", {closeWindow()}, 129, ""},
      {"the console input gone", {}, 129, ""},
  };
  for (const WayOut& c : cases) {
    FakeHost host;
    host.steps = c.steps;
    ConsoleBackend backend(host);
    uint32_t inputWhileRunning = 0, outputWhileRunning = 0;
    bool armedWhileRunning = false;
    const int code = run(backend, [&] {
      inputWhileRunning = host.inputMode;
      outputWhileRunning = host.outputMode;
      armedWhileRunning = host.armed;
      clearWindow();
      write("Menu");
      return readKey() == 'q' ? 0 : 7;
    });
    EXPECT_EQ(code, c.exitCode) << c.what;
    EXPECT_EQ(inputWhileRunning, kFullScreenInput) << c.what;
    EXPECT_EQ(outputWhileRunning, kFullScreenOutput) << c.what;
    EXPECT_TRUE(armedWhileRunning) << c.what;
    EXPECT_EQ(host.emergency.input, kShellInput) << c.what;
    EXPECT_EQ(host.emergency.output, kShellOutput) << c.what;
    EXPECT_TRUE(host.emergency.resetScreen) << c.what;
    EXPECT_EQ(host.inputMode, kShellInput) << c.what;
    EXPECT_EQ(host.outputMode, kShellOutput) << c.what;
    EXPECT_FALSE(host.armed) << c.what;
    EXPECT_NE(host.consoleText().find("Menu"), std::string::npos) << c.what;
    if (*c.lastText) {
      EXPECT_NE(host.consoleText().find(c.lastText), std::string::npos) << c.what;
    }
  }
}

TEST(Win32ConsoleBackend, FailureThatEscapesTheProgramStillRestores) {
  FakeHost host;
  ConsoleBackend backend(host);
  EXPECT_THROW(run(backend, []() -> int { throw std::runtime_error("crash"); }),
               std::runtime_error);
  EXPECT_EQ(host.inputMode, kShellInput);
  EXPECT_EQ(host.outputMode, kShellOutput);
  EXPECT_FALSE(host.armed);
}

TEST(Win32ConsoleBackend, LegacyConsoleGetsOneLineAndExitOne) {
  FakeHost host;
  host.legacy = true;
  ConsoleBackend backend(host);
  bool ran = false;
  const int code = run(backend, [&] {
    ran = true;
    return 0;
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(host.consoleText(), std::string(kLegacyConsoleLine) + "\r\n");
  EXPECT_EQ(host.inputMode, kShellInput);
  EXPECT_EQ(host.outputMode, kShellOutput);
}

// Keys reach the program as on Linux: a key without a character is 0 and then its scan code,
// Backspace is 8, the repeat count types the key again.
TEST(Win32ConsoleBackend, KeysFromRecords) {
  FakeHost host;
  InputRecord held = key(u'x', 'X', 45);
  held.repeatCount = 2;
  host.steps = {typed({key(u'7', '7', 8), key(0, 0x26, 72, 0x0100)}), quiet(),
                typed({held, key(8, 0x08, 14), key(u'\u00fc', 0xBA, 26)})};
  ConsoleBackend backend(host);
  std::vector<int> keys;
  run(backend, [&] {
    for (int i = 0; i < 7; ++i) keys.push_back(readKey());
    return 0;
  });
  EXPECT_EQ(keys, (std::vector<int>{'7', 0, 72, 'x', 'x', 8, 0x81}));
}

TEST(Win32ConsoleBackend, KeyPendingSeesRecordsWithoutWaiting) {
  FakeHost host;
  host.steps = {quiet(), typed({key(u'a')})};
  ConsoleBackend backend(host);
  std::vector<bool> pending;
  run(backend, [&] {
    pending.push_back(keyPending());
    pending.push_back(keyPending());
    return 0;
  });
  EXPECT_EQ(pending, (std::vector<bool>{false, true}));
}

// The visible window decides: too small, the notice; big enough again, the screen once more.
TEST(Win32ConsoleBackend, ResizeShowsTheNoticeAndRedraws) {
  for (const bool told : {true, false}) {
    FakeHost host;
    // Windows does not always tell of a window's change: the wait's timeout reads it too.
    host.steps = {resizeTo(60, 20, told), resizeTo(100, 30, told), typed({key(u'q')})};
    ConsoleBackend backend(host);
    run(backend, [&] {
      clearWindow();
      write("Menu");
      return readKey();
    });
    const std::string text = host.consoleText();
    const std::size_t notice =
        text.find("Please make the terminal at least 80 x 25 (it is 60 x 20).");
    ASSERT_NE(notice, std::string::npos) << told;
    EXPECT_NE(text.find("Menu", notice), std::string::npos) << told;
  }
}

TEST(Win32ConsoleBackend, FailedWriteIsTheLinuxNumberAndModesAreBack) {
  FakeHost host;
  host.steps = {typed({key(u'q')})};
  host.writeError = 232;  // ERROR_NO_DATA: the pipe behind the console is closing
  ConsoleBackend backend(host);
  int reported = 0;
  setWriteFailureHandler([&](int error) {
    reported = error;
    exitProgram(3);
  });
  const int code = run(backend, [] {
    clearWindow();
    write("Menu");
    return readKey();
  });
  setWriteFailureHandler(nullptr);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(reported, 32);
  EXPECT_EQ(host.inputMode, kShellInput);
  EXPECT_EQ(host.outputMode, kShellOutput);
}

// ---------------------------------------------------------------------------------------

TEST(Win32PipedBackend, PipeInOutputToConsoleInUtf16) {
  FakeHost host;
  host.pipeInput = "ab\r\nc\nd\re";
  PipedBackend backend(host, false, true);
  std::vector<int> keys;
  const int code = run(backend, [&] {
    write("K\x94ln");  // code page 437's o with diaeresis
    writeLineEnd();
    for (int i = 0; i < 8; ++i) keys.push_back(readKey());
    return readKey();
  });
  EXPECT_EQ(code, 255);  // the pipe's end at a key wait
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 13, 'c', 13, 'd', 13, 'e'}));
  EXPECT_EQ(host.console, u"K\u00f6ln\n^C\n");
  EXPECT_TRUE(host.file.empty());
  EXPECT_EQ(host.inputMode, kShellInput);  // no console input: no mode changed
}

TEST(Win32PipedBackend, ConsoleInOutputToFile) {
  FakeHost host;
  host.steps = {typed({key(u'y'), key(0, 0x70, 59)})};
  PipedBackend backend(host, true, false);
  uint32_t inputWhileRunning = 0;
  std::vector<int> keys;
  const int code = run(backend, [&] {
    inputWhileRunning = host.inputMode;
    write("Quit? ");
    for (int i = 0; i < 3; ++i) keys.push_back(readKey());
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(keys, (std::vector<int>{'y', 0, 59}));
  // Line input and echo off; Ctrl-C stays the console's break.
  EXPECT_EQ(inputWhileRunning, kShellInput & ~0x0006u);
  EXPECT_EQ(host.inputMode, kShellInput);
  EXPECT_EQ(host.outputMode, kShellOutput);
  EXPECT_FALSE(host.armed);
  EXPECT_EQ(host.file, "Quit?\n");
  EXPECT_TRUE(host.console.empty());
}

TEST(Win32PipedBackend, CtrlBreakAndClosing) {
  const struct {
    Step step;
    int exitCode;
  } cases[] = {{ctrlBreak(), 255}, {closeWindow(), 129}};
  for (const auto& c : cases) {
    FakeHost host;
    host.steps = {c.step};
    PipedBackend backend(host, true, false);
    EXPECT_EQ(run(backend, [] { return readKey(); }), c.exitCode);
    EXPECT_EQ(host.inputMode, kShellInput);
  }
}

}  // namespace
}  // namespace con::win32
