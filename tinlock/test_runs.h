// Tinlock on the headless backend, for the unit tests.
#pragma once

#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/tinlock.h"

namespace tinlock::fixtures {

// One run with the command words args and the keys typed, on files (nullptr: the host's). The
// screens of the flushes are kept only when asked for.
inline con::testing::RunResult runTinlock(const std::vector<std::string>& args,
                                          const std::string& keys, con::FileSystem* files,
                                          bool recordFlushes = false) {
  con::HeadlessBackend backend(false);
  backend.recordFlushes(recordFlushes);
  con::testing::Run run;
  run.args = args;
  run.keys = keys;
  run.files = files;
  return con::testing::runProgram(run, tinlockMain, &backend);
}

// The last row of the screen that holds something.
inline std::string lastLine(const con::Screen& screen) {
  const std::vector<std::string> rows = con::testing::screenText(screen);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!row->empty()) return *row;
  }
  return "";
}

}  // namespace tinlock::fixtures
