// The output file on the POSIX file system, on real files: crash signals, hard links, modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "console/features.h"
#include "console/files.h"
#include "console/testing/fake_files.h"
#include "console/testing/support.h"
#include "tinlock/output_file.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using Op = con::FakeFileSystem::Op;
using fixtures::RealFiles;
using fixtures::someBytes;
using fixtures::writeOutput;

// The real file system, unnamed files refused where asked, with a signal raised just before
// one operation, as a kill from outside would come.
class DyingFiles : public fixtures::PassedOnFiles {
 public:
  DyingFiles(bool unnamedFiles, Op op, int signal)
      : unnamed_(unnamedFiles), op_(op), signal_(signal) {}

  int createUnnamed(const std::string& directory, uint32_t mode, con::FileHandle* out) override {
    return unnamed_ ? PassedOnFiles::createUnnamed(directory, mode, out) : EOPNOTSUPP;
  }
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    if (op_ == Op::Write && ++writes_ == 2) raise(signal_);
    return PassedOnFiles::write(file, buffer, size, put);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (op_ == Op::Rename) raise(signal_);
    return PassedOnFiles::rename(from, to);
  }

 private:
  bool unnamed_;
  Op op_;
  int signal_;
  int writes_ = 0;
};

// A crash signal during the pass, or between the naming of the finished file and its rename
// over the output, takes the new file with it, and so does kill -9 where it has no name yet:
// only the old output remains, under each of its names where it has two.
TEST_F(RealFiles, CrashSignalsLeaveNoNewFile) {
  struct Case {
    const char* what;
    bool unnamed, outputExists;
    Op op;
    int signal;
    bool shared = false;  // the output has a second name, "other"
  };
  const Case cases[] = {
      {"a named file during the pass", false, true, Op::Write, SIGUSR1},
      {"a named new output during the pass", false, false, Op::Write, SIGALRM},
      {"a named file before its rename", false, false, Op::Rename, SIGUSR2},
      {"between the link and the rename", true, true, Op::Rename, SIGUSR1},
      {"an unnamed file at kill -9", true, true, Op::Write, SIGKILL},
      {"a shared output's named file during the pass", false, true, Op::Write, SIGUSR1, true},
      {"a shared output's unnamed file at kill -9", true, true, Op::Write, SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A build without unnamed files has only the named ones.
    if (c.unnamed && !KV_HAVE_O_TMPFILE) continue;
    if (c.outputExists) put("out", "old output");
    if (c.shared) {
      ASSERT_EQ(link(path("out").c_str(), path("other").c_str()), 0);
    }
    EXPECT_EXIT(
        {
          DyingFiles files(c.unnamed, c.op, c.signal);
          writeOutput(path("out"), someBytes(3 * kChunkSize), &files);
        },
        ::testing::KilledBySignal(c.signal), "");
    std::vector<std::string> kept;
    if (c.shared) kept.push_back("other");
    if (c.outputExists) kept.push_back("out");
    EXPECT_EQ(names(), kept);
    for (const std::string& name : kept) {
      EXPECT_EQ(get(name), "old output");
    }
    for (const std::string& name : kept) std::filesystem::remove(path(name));
  }
}

TEST_F(RealFiles, ReplacesARegularFileAndWritesASharedOneInPlace) {
  put("alone", "old");
  put("shared", "old shared");
  ASSERT_EQ(link(path("shared").c_str(), path("other").c_str()), 0);
  ASSERT_EQ(chmod(path("alone").c_str(), 0604), 0);
  const std::string data = "twelve bytes";
  ASSERT_EQ(writeOutput(path("alone"), data, nullptr).exitCode, 0);
  ASSERT_EQ(writeOutput(path("shared"), data, nullptr).exitCode, 0);
  ASSERT_EQ(writeOutput(path("new"), data, nullptr).exitCode, 0);
  EXPECT_EQ(get("alone"), data);
  EXPECT_EQ(get("shared"), data);
  EXPECT_EQ(get("other"), data);  // the same file under its other name
  EXPECT_EQ(get("new"), data);
  EXPECT_EQ(std::filesystem::status(path("alone")).permissions(),
            static_cast<std::filesystem::perms>(0604));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(path("new")).permissions(),
            static_cast<std::filesystem::perms>(0666 & ~mask));
  EXPECT_EQ(names(), (std::vector<std::string>{"alone", "new", "other", "shared"}));
}

}  // namespace
}  // namespace tinlock
