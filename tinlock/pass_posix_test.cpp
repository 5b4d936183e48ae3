// The coding pass on the POSIX file system, on real files: error stops and the same file
// under other names (links among them); and POSIX signals while the writer thread writes.
#include <gtest/gtest.h>
#include <poll.h>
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
#include "console/signals.h"
#include "tinlock/pass.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/test_watched.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using fixtures::lastLine;
using fixtures::RealFiles;
using fixtures::runTinlock;
using fixtures::runWatched;
using fixtures::someBytes;
using fixtures::WatchedFiles;
using fixtures::WatchingBackend;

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

// A Ctrl-Break or SIGTERM while the writer thread is in a write: the pass ends without waiting
// for the chunks still to be written, and the output is not put in place.
TEST(Pass, StopsWhileAWriteIsUnderWay) {
  struct Case {
    const char* what;
    int signal;  // 0: a Ctrl-Break from the console
    bool outputExists;
    int exitCode;
  };
  const Case cases[] = {
      {"Ctrl-Break, new output", 0, false, 255},
      {"Ctrl-Break, existing output", 0, true, 255},
      {"SIGTERM, new output", SIGTERM, false, 128 + SIGTERM},
      {"SIGTERM, existing output", SIGTERM, true, 128 + SIGTERM},
  };
  const int64_t size = 20 * kChunkSize;
  const uint64_t stopAt = 2 * kChunkSize + 300000;
  // The console's own handlers, as a program has them; the test's are put back after.
  struct sigaction before[3];
  const int taken[3] = {SIGINT, SIGTERM, SIGPIPE};
  for (int i = 0; i < 3; ++i) sigaction(taken[i], nullptr, &before[i]);
  con::signals::install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedFiles files;
    // A pass that has stopped reads no more: a write held back for it would wait in vain.
    files.lagBehindReads = false;
    files.addFile("in", someBytes(static_cast<std::size_t>(size)));
    if (c.outputExists) files.addFile("out", "old output");
    WatchingBackend backend(files, size);
    backend.recordFlushes(false);
    files.beforeWrite = [&](uint64_t at) {
      if (at != stopAt) return;
      if (c.signal != 0) {
        // Sent to the process: only the main thread takes it, and its handler wakes the pipe.
        kill(getpid(), c.signal);
        pollfd woken = {con::signals::wakeFd(), POLLIN, 0};
        poll(&woken, 1, 10000);
        return;
      }
      backend.breakRequested = true;
      for (int i = 0; i < 10000 && !backend.breakTaken; ++i) usleep(1000);
    };
    const con::testing::RunResult run = runWatched(files, backend);
    con::signals::drainWake();
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_LT(files.written(), static_cast<uint64_t>(size) / 2);
    EXPECT_EQ(backend.figuresAhead, 0);
    const std::string last = lastLine(run.screen);
    EXPECT_EQ(last.rfind("Encoding", 0), 0u) << last;
    EXPECT_EQ(last.size() >= 2 && last.substr(last.size() - 2) == "^C", c.signal == 0) << last;
    EXPECT_EQ(files.exists("out"), c.outputExists);
    if (c.outputExists) {
      EXPECT_EQ(files.contents("out"), "old output");
    }
    EXPECT_EQ(files.paths().size(), c.outputExists ? 2u : 1u);
    EXPECT_EQ(files.openHandles(), 0);
  }
  for (int i = 0; i < 3; ++i) sigaction(taken[i], &before[i], nullptr);
}

}  // namespace
}  // namespace tinlock
