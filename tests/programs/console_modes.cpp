// console_modes LOG PROGRAM [ARGUMENT...]: runs PROGRAM on this console and appends to LOG the
// modes of the console's input and output before and after it, and its exit code; for the
// Windows console sessions under Wine. Ends with the program's exit code.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// An argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a
// quotation mark doubled.
std::wstring quoted(const wchar_t* argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t* c = argument; *c; ++c) {
    if (*c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(*c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += *c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

void logModes(std::FILE* log, const char* when) {
  DWORD input = 0, output = 0;
  const bool haveInput = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &input);
  const bool haveOutput = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output);
  std::fprintf(log, "%s input %s%04lx output %s%04lx\n", when, haveInput ? "" : "none ", input,
               haveOutput ? "" : "none ", output);
}

// A Ctrl-C or a closed window is the program's to act on: this one waits for it to end.
BOOL WINAPI waitForTheProgram(DWORD) {
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv || count < 3) {
    std::fputs("usage: console_modes LOG PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::FILE* log = _wfopen(argv[1], L"ab");
  if (!log) return 2;
  std::wstring commandLine;
  for (int i = 2; i < count; ++i) commandLine += (i > 2 ? L" " : L"") + quoted(argv[i]);
  SetConsoleCtrlHandler(waitForTheProgram, TRUE);

  logModes(log, "before");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(log, "cannot start: error %lu\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  logModes(log, "after");
  std::fprintf(log, "exit %lu\n", code);
  std::fclose(log);
  return static_cast<int>(code);
}
