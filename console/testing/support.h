// Test support without a test framework (for the tests, the fuzzers and the screenshot tool):
// screens as text, program runs on the headless backend, and a temporary directory of a
// test's own.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/platform.h"
#include "console/screen.h"
#include "console/testing/headless.h"

namespace con::testing {

// text with its trailing blanks removed.
std::string trimmed(std::string text);
// Row y (0-based) as UTF-8 with trailing blanks removed.
std::string rowText(const Screen& screen, int y);
// All 25 rows as UTF-8, trailing blanks removed (the picture of a screen).
std::vector<std::string> screenText(const Screen& screen);
// Row y's attributes as one letter a cell: '.' normal, 'B' bright, 'R' black on light grey,
// 'K' blinking black on light grey, 'W' blinking bright white, '?' anything else;
// trailing '.' removed, as rowText removes trailing blanks.
std::string rowAttributes(const Screen& screen, int y);

// One program run on a headless backend with a fake (or real) file system and environment.
struct Run {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string keys;             // typed at time 0, one after another
  bool interactive = false;     // keyPending sees typed keys
  FileSystem* files = nullptr;  // nullptr: the host's file system
};
// The platform of a run: its files (the host's when it names none) and its environment map,
// which is copied.
Platform platformOf(FileSystem* files, std::map<std::string, std::string> env = {});
struct RunResult {
  int exitCode = -1;
  Screen screen;
  std::vector<Screen> flushes;
};
// program gets the arguments as a command line gives them (argv without its first).
RunResult runProgram(const Run& run,
                     const std::function<int(const std::vector<std::string>&)>& program,
                     HeadlessBackend* backend = nullptr);

// A fresh directory under the system's temporary one, removed with all in it at the end. A
// fixture can derive from it to call path(), put() and get() as its own.
class TempDir {
 public:
  // The name starts with prefix; a directory that cannot be made throws, failing the test.
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The name joined as it is: on Windows a path made from a narrow name takes the ANSI code
  // page, which would spoil a UTF-8 name.
  std::string path(const std::string& name) const {
    return dir_.string() + static_cast<char>(std::filesystem::path::preferred_separator) + name;
  }
  // path(name) for the statement of a death test, taken before it. Where the child is a new
  // run of the test program (Windows), it starts the test again with a directory of its own:
  // the parent's is handed down in the environment, so that the child works on its files.
  std::string sharedPath(const std::string& name) const;
  void put(const std::string& name, const std::string& data) const;
  // The whole file, empty when it cannot be read.
  std::string get(const std::string& name) const;
  // The names in the directory (or its subdirectory sub), sorted.
  std::vector<std::string> names(const std::string& sub = "") const;

 private:
  std::filesystem::path dir_;
};

}  // namespace con::testing
