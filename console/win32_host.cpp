// The console backends' host on Windows: the standard handles, the console's control events
// (Ctrl-Break, the window closed, logoff, shutdown), the reader thread for piped input, and the
// emergency restore of the console modes on a crash.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <exception>
#include <string>

#include "console/win32_console.h"
#include "console/win32_text.h"

namespace con::win32 {
namespace {

// WriteConsoleW takes a limited buffer at once.
constexpr std::size_t kConsoleChunk = 8192;
constexpr DWORD kReadChunk = 4096;
constexpr std::size_t kRecordBatch = 64;

// Set by the control handler: the waits of the main thread wake on wakeEvent.
std::atomic<bool> breakRequested{false};
std::atomic<bool> closingRequested{false};
HANDLE wakeEvent = nullptr;  // manual reset

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      breakRequested = true;
      SetEvent(wakeEvent);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process when this returns: it waits instead, while the main thread
      // cleans up (Tinlock's unfinished output removed) and ends the process with 129.
      closingRequested = true;
      SetEvent(wakeEvent);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// The emergency restore: the modes as found, and the screen's reset, on a crash.
std::atomic<bool> emergencyArmed{false};
SavedModes emergencyModes;

void emergencyRestore() {
  if (!emergencyArmed.exchange(false)) return;
  if (emergencyModes.haveOutput)
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), emergencyModes.output);
  if (emergencyModes.haveInput)
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), emergencyModes.input);
  if (emergencyModes.resetScreen) {
    // The bytes are ASCII: each is its own UTF-16 unit.
    static constexpr auto kReset = [] {
      std::array<wchar_t, kEmergencyBytes.size()> wide{};
      std::copy(kEmergencyBytes.begin(), kEmergencyBytes.end(), wide.begin());
      return wide;
    }();
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), kReset.data(), static_cast<DWORD>(kReset.size()),
                  &written, nullptr);
  }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  emergencyRestore();
  return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) {
  emergencyRestore();
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

void onTerminate() {
  emergencyRestore();
  std::abort();
}

void installCrashHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetUnhandledExceptionFilter(onCrash);
  std::signal(SIGABRT, onAbort);
  std::set_terminate(onTerminate);
}

InputRecord mirror(const INPUT_RECORD& r) {
  InputRecord out;
  if (r.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    out.type = InputRecord::Type::Key;
    out.keyDown = k.bKeyDown != FALSE;
    out.repeatCount = k.wRepeatCount;
    out.virtualKey = k.wVirtualKeyCode;
    out.scanCode = k.wVirtualScanCode;
    out.unicodeChar = static_cast<char16_t>(k.uChar.UnicodeChar);
    out.controlKeys = k.dwControlKeyState;
  } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    out.type = InputRecord::Type::Resize;
  }
  return out;
}

// Standard input that is no console, read ahead by a thread of its own: a pipe or a file
// cannot be waited on with a timeout, the thread's queue can. Only this thread reads it.
class Reader {
 public:
  // 0-255, kNoByte when nothing came within timeoutMs or a wake-up came, or kEndOfInput.
  int next(int timeoutMs, uint32_t* error) {
    start();
    const HANDLE waits[2] = {ready_, wakeEvent};
    const DWORD result =
        WaitForMultipleObjects(2, waits, FALSE, timeoutMs < 0 ? INFINITE : timeoutMs);
    if (result != WAIT_OBJECT_0) return kNoByte;
    EnterCriticalSection(&lock_);
    int byte = kEndOfInput;
    if (!queue_.empty()) {
      byte = queue_.front();
      queue_.pop_front();
    } else {
      *error = error_;
    }
    if (queue_.empty() && !ended_) ResetEvent(ready_);
    LeaveCriticalSection(&lock_);
    return byte;
  }

 private:
  void start() {
    if (thread_) return;
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    thread_ = CreateThread(nullptr, 0, &Reader::run, this, 0, nullptr);
    if (!thread_) finish(GetLastError());
  }

  static DWORD WINAPI run(void* self) {
    static_cast<Reader*>(self)->loop();
    return 0;
  }

  void loop() {
    uint8_t buffer[kReadChunk];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(input_, buffer, kReadChunk, &got, nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has gone has come to its end.
        finish(error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : error);
        return;
      }
      if (got == 0) {
        finish(0);
        return;
      }
      EnterCriticalSection(&lock_);
      queue_.insert(queue_.end(), buffer, buffer + got);
      SetEvent(ready_);
      LeaveCriticalSection(&lock_);
    }
  }

  void finish(DWORD error) {
    EnterCriticalSection(&lock_);
    ended_ = true;
    error_ = error;
    SetEvent(ready_);
    LeaveCriticalSection(&lock_);
  }

  HANDLE input_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;  // manual reset: bytes wait, or the input ended
  CRITICAL_SECTION lock_;
  std::deque<uint8_t> queue_;
  bool ended_ = false;
  DWORD error_ = 0;
};

uint32_t writeConsoleTo(HANDLE handle, std::u16string_view text) {
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(text.size(), kConsoleChunk));
    DWORD written = 0;
    if (!WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.data()), chunk, &written,
                       nullptr))
      return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

uint32_t writeAllTo(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(handle, data, chunk, &put, nullptr)) return GetLastError();
    data += put;
    size -= put;
  }
  return 0;
}

class SystemHost : public Host {
 public:
  SystemHost() {
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
  }

  bool getMode(Stream stream, uint32_t* mode) override {
    DWORD found = 0;
    if (!GetConsoleMode(handle(stream), &found)) return false;
    *mode = found;
    return true;
  }
  bool setMode(Stream stream, uint32_t mode) override {
    return SetConsoleMode(handle(stream), mode) != FALSE;
  }
  bool windowSize(int* columns, int* lines) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return false;
    *columns = info.srWindow.Right - info.srWindow.Left + 1;
    *lines = info.srWindow.Bottom - info.srWindow.Top + 1;
    return true;
  }
  uint32_t writeConsole(std::u16string_view text) override {
    return writeConsoleTo(GetStdHandle(STD_OUTPUT_HANDLE), text);
  }
  uint32_t writeFile(std::string_view data) override {
    return writeAllTo(GetStdHandle(STD_OUTPUT_HANDLE), data.data(), data.size());
  }
  bool readRecords(int timeoutMs, std::vector<InputRecord>& out) override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE waits[2] = {in, wakeEvent};
    const DWORD result =
        WaitForMultipleObjects(2, waits, FALSE, timeoutMs < 0 ? INFINITE : timeoutMs);
    if (result == WAIT_FAILED) return false;
    if (result != WAIT_OBJECT_0) return true;
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in, &waiting)) return false;
    if (waiting == 0) return true;
    INPUT_RECORD records[kRecordBatch];
    DWORD got = 0;
    if (!ReadConsoleInputW(in, records, std::min<DWORD>(waiting, kRecordBatch), &got)) return false;
    for (DWORD i = 0; i < got; ++i) out.push_back(mirror(records[i]));
    return true;
  }
  int readByte(int timeoutMs, uint32_t* error) override { return reader_.next(timeoutMs, error); }
  int64_t nowMs() override { return static_cast<int64_t>(GetTickCount64()); }
  void sleepMs(int ms) override {
    if (ms > 0) WaitForSingleObject(wakeEvent, static_cast<DWORD>(ms));
  }
  bool takeBreak() override {
    // Reset before the flag is taken: a break that comes between sets the event again.
    if (!closingRequested) ResetEvent(wakeEvent);
    return breakRequested.exchange(false);
  }
  bool closing() override { return closingRequested; }
  void armEmergency(const SavedModes& saved) override {
    installCrashHandlers();
    emergencyArmed = false;
    emergencyModes = saved;
    emergencyArmed = true;
  }
  void disarmEmergency() override { emergencyArmed = false; }

 private:
  static HANDLE handle(Stream stream) {
    return GetStdHandle(stream == Stream::Input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  }

  Reader reader_;
};

}  // namespace

Host& systemHost() {
  static SystemHost host;
  return host;
}

uint32_t writeStandardHandle(int stream, std::string_view data) {
  const HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A console shows UTF-16 right whatever its code page; anything else gets the bytes.
  if (GetConsoleMode(handle, &mode)) return writeConsoleTo(handle, toUtf16(data));
  return writeAllTo(handle, data.data(), data.size());
}

}  // namespace con::win32
