// Test support: screens as picture fixtures, and program runs on the headless backend.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/headless.h"
#include "console/screen.h"

namespace con::testing {

// Row y (0-based) as UTF-8 with trailing blanks removed.
std::string rowText(const Screen& screen, int y);
// All 25 rows as UTF-8, trailing blanks removed (the picture of a screen).
std::vector<std::string> screenText(const Screen& screen);
// Row y's attributes as one letter a cell: '.' normal, 'B' bright, 'R' black on light grey,
// 'K' blinking black on light grey, 'W' blinking bright white, '?' anything else;
// trailing '.' removed, as rowText removes trailing blanks.
std::string rowAttributes(const Screen& screen, int y);

// Expects the screen's rows to equal the picture (rows beyond the picture must be blank).
void expectScreen(const Screen& screen, const std::vector<std::string>& picture);

// One program run on a headless backend with a fake (or real) file system and environment.
struct Run {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string keys;             // typed at time 0, one after another
  bool interactive = false;     // keyPending sees typed keys
  FileSystem* files = nullptr;  // nullptr: the real file system
};
struct RunResult {
  int exitCode = -1;
  Screen screen;
  std::vector<Screen> flushes;
};
// program gets the arguments as command words.
RunResult runProgram(const Run& run,
                     const std::function<int(const std::vector<std::string>&)>& program,
                     HeadlessBackend* backend = nullptr);

}  // namespace con::testing
