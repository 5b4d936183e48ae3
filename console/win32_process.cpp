// Process set-up on Windows: the backend for the standard handles, the wide command line and
// environment as UTF-8, and the host platform.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/platform.h"
#include "console/process.h"
#include "console/runtime.h"
#include "console/signals.h"
#include "console/win32_console.h"
#include "console/win32_errors.h"
#include "console/win32_text.h"

namespace con {
namespace {

std::u16string_view units(const wchar_t* text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text), wcslen(text));
}

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != FALSE;
}

std::string environmentVariable(const std::string& name) {
  const std::u16string wideName = win32::toUtf16(name);
  const auto* key = reinterpret_cast<const wchar_t*>(wideName.c_str());
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(key, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return win32::toUtf8(units(value.c_str()));
    }
    value.resize(length);  // the size it needs, with its terminating zero
  }
}

// The program file's name without ".exe", for the console's own messages.
std::string programName() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  // A program in a long path fills the buffer, cut short: a larger one is tried.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size())
    path.resize(path.size() * 2);
  std::string name = win32::toUtf8(units(path.c_str()));
  name = name.substr(name.find_last_of("\\/") + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name;
}

}  // namespace

// Each standard handle decides for itself: the console backend only where both are the
// console, else the piped backend, which still reads the console's keys or writes to it.
Backend& standardBackend() {
  // No C runtime conversion of line ends on the standard streams: the bytes are the program's.
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  win32::Host& host = win32::systemHost();
  const bool inputIsConsole = isConsole(STD_INPUT_HANDLE);
  const bool outputIsConsole = isConsole(STD_OUTPUT_HANDLE);
  if (inputIsConsole && outputIsConsole) {
    static win32::ConsoleBackend console(host);
    return console;
  }
  static win32::PipedBackend piped(host, inputIsConsole, outputIsConsole);
  return piped;
}

// The C runtime's argv is in the ANSI code page, which cannot hold every name (and MinGW's
// start-up hands main a copy of it): the wide command line is split as the C runtime splits
// it, and each argument turned into UTF-8.
std::vector<std::string> programArguments(int, char**) {
  setProgramName(programName());
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::toUtf8(units(wide[i])));
  LocalFree(wide);
  return arguments;
}

int writeStandard(int stream, std::string_view data) {
  return win32::linuxErrno(win32::writeStandardHandle(stream, data));
}

int readStandard(void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  DWORD n = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, ask, &n, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has come to its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    return win32::linuxErrno(error);
  }
  *got = n;
  return 0;
}

std::string errorText(int error) {
  return win32::linuxErrorText(error);
}

// Windows' files do not make an open wait for a peer, so nothing calls this with a handle to
// wait for; a wait for the time alone is a delay that acts on keys and a Ctrl-Break.
bool runtime::waitReadable(int, int timeoutMs) {
  if (timeoutMs > 0) delay(timeoutMs);
  checkBreak();
  return false;
}

const Platform& hostPlatform() {
  static const std::unique_ptr<FileSystem> files = realFileSystem(nullptr);
  static const Platform host{files.get(), environmentVariable};
  return host;
}

namespace signals {
// Windows asks a console program to end by its control events, which the backends take (a
// closed window is the hangup); no signal here does.
int takeTermination() {
  return 0;
}
}  // namespace signals

}  // namespace con
