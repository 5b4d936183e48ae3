// Runs of tinlock on the headless console for the unit tests, and the look of their ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/tinlock.h"

namespace tinlock::fixtures {

// One run with keys typed on a console that behaves as a pipe; files nullptr is the real
// file system. recordFlushes keeps every screen the run flushed.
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

// The last row of the screen that is not blank.
inline std::string lastLine(const con::Screen& screen) {
  const std::vector<std::string> rows = con::testing::screenText(screen);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!row->empty()) return *row;
  }
  return "";
}

// The real file system, in a directory of its own.
class RealFiles : public ::testing::Test, public con::testing::TempDir {
 protected:
  RealFiles() : TempDir("tinlock-test") {}
};

}  // namespace tinlock::fixtures
