// Runs of tinlock on the headless console for the unit tests, and the look of their ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/output_file.h"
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

// What a pass does with its output, without the input and the coding: data written in the
// pass's chunks, then completed and named. Run as the program runs, so that a failure is the
// error stop with its exit code and line; files nullptr is the real file system.
inline con::testing::RunResult writeOutput(const std::string& name, const std::string& data,
                                           con::FileSystem* files) {
  con::HeadlessBackend backend(false);
  backend.recordFlushes(false);
  con::testing::Run run;
  run.files = files;
  const auto program = [&](const std::vector<std::string>&) {
    OutputFile output;
    output.open(name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t chunk = std::min(kChunkSize, data.size() - at);
      for (std::size_t done = 0; done < chunk;) {
        done += output.writeSome(bytes + at + done, chunk - done);
      }
      at += chunk;
    }
    output.complete();
    output.commit();
    return 0;
  };
  return con::testing::runProgram(run, program, &backend);
}

}  // namespace tinlock::fixtures
