// The coding pass on the POSIX file system, on real files: error stops and the same file
// under other names (links among them).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/files.h"
#include "tinlock/pass.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using fixtures::lastLine;
using fixtures::RealFiles;
using fixtures::runTinlock;
using fixtures::someBytes;

TEST_F(RealFiles, ErrorStopsLeaveTheInputAndNoTemporaryFile) {
  put("in", someBytes(50000));
  std::filesystem::create_directory(path("adir"));
  struct Case {
    std::string input, output;
    int exitCode;
    std::string line;
  };
  const Case cases[] = {
      {path("in"), "/dev/full", ENOSPC, "Runtime error 028 at 0000:01E9."},
      {path("in"), path("nodir/out"), ENOENT, "Runtime error 002 at 0000:0163."},
      {path("in"), path("in/out"), ENOTDIR, "Runtime error 020 at 0000:0163."},
      {path("in"), path("adir"), EISDIR, "Runtime error 021 at 0000:0163."},
      {path("adir"), path("out"), 1, "[Tinderlock Error] File not found : " + path("adir")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const con::testing::RunResult run = runTinlock({"C", c.input, c.output}, "pw\r", nullptr);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(lastLine(run.screen), c.line);
    EXPECT_TRUE(get("in") == someBytes(50000));
    EXPECT_EQ(names(), (std::vector<std::string>{"adir", "in"}));
  }
}

TEST_F(RealFiles, SameFileByAnyNameIsRefused) {
  put("data", "precious");
  ASSERT_EQ(link(path("data").c_str(), path("hard").c_str()), 0);
  ASSERT_EQ(symlink("data", path("soft").c_str()), 0);
  std::filesystem::create_directory(path("d"));
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir());
  struct Case {
    std::string input, output;
  };
  const Case cases[] = {{"data", "data"}, {"data", "./data"}, {"./data", "d/../data"},
                        {"data", "hard"}, {"hard", "data"},   {"data", "soft"},
                        {"soft", "data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.output);
    const con::testing::RunResult run = runTinlock({"C", c.input, c.output}, "pw\r", nullptr);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lastLine(run.screen),
              "[Tinderlock Error] Input and output are the same file : " + c.output);
    EXPECT_EQ(get("data"), "precious");
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(names(), (std::vector<std::string>{"d", "data", "hard", "soft"}));
}

}  // namespace
}  // namespace tinlock
