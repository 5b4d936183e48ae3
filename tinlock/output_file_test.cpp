// The output file on its own: the replacement of an existing output, the writes in place,
// and what an error stop, a break or a crash signal leaves behind.
#include "tinlock/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/features.h"
#include "console/files.h"
#include "console/runtime.h"
#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using con::FakeFileSystem;
using Op = con::FakeFileSystem::Op;
using fixtures::lastLine;
using fixtures::RealFiles;
using fixtures::someBytes;

// What a pass does with its output, without the input and the coding: data written in the
// pass's chunks, then completed and named. Run as the program runs, so that a failure is the
// error stop with its exit code and line; files nullptr is the real file system.
con::testing::RunResult writeOutput(const std::string& name, const std::string& data,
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

TEST(OutputFile, ReplacesAnExistingOutputKeepingItsModeAndLinks) {
  FakeFileSystem files;
  files.addDirectory("keep");
  files.addFile("keep/target", "old contents", 0640);
  files.addSymlink("link", "keep/target");
  ASSERT_EQ(writeOutput("link", "new contents", &files).exitCode, 0);
  EXPECT_EQ(files.contents("keep/target"), "new contents");
  con::FileInfo link, target;
  ASSERT_EQ(files.info("link", false, &link), 0);
  EXPECT_EQ(link.type, con::FileType::Symlink);
  ASSERT_EQ(files.info("keep/target", false, &target), 0);
  EXPECT_EQ(target.mode, 0640u);
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"keep", "keep/target", "link"}));
}

TEST(OutputFile, ReadOnlyOutputIsAnErrorStop) {
  FakeFileSystem files;
  files.addFile("out", "locked", 0444);
  const con::testing::RunResult run = writeOutput("out", "abc", &files);
  EXPECT_EQ(run.exitCode, EACCES);
  EXPECT_EQ(lastLine(run.screen), "Runtime error 013 at 0000:0163.");
  EXPECT_EQ(files.contents("out"), "locked");
}

// A break (or SIGTERM) that arrives while the pass writes ends the program from the depths
// of a write.
class BreakingFiles : public FakeFileSystem {
 public:
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    if (++writes_ == 2) con::exitProgram(255);
    return FakeFileSystem::write(file, buffer, size, put);
  }

 private:
  int writes_ = 0;
};

TEST(OutputFile, BreakDuringThePassRemovesTheTemporaryFile) {
  for (bool outputExists : {false, true}) {
    SCOPED_TRACE(outputExists);
    BreakingFiles files;
    if (outputExists) files.addFile("out", "old output");
    EXPECT_EQ(writeOutput("out", someBytes(3 * kChunkSize), &files).exitCode, 255);
    EXPECT_EQ(files.exists("out"), outputExists);
    if (outputExists) {
      EXPECT_EQ(files.contents("out"), "old output");
    }
    EXPECT_EQ(files.paths().size(), outputExists ? 1u : 0u);
    EXPECT_EQ(files.openHandles(), 0);
  }
}

// The real file system, unnamed files refused where asked, with a signal raised just before
// one operation, as a kill from outside would come.
class DyingFiles : public con::FileSystem {
 public:
  DyingFiles(bool unnamedFiles, Op op, int signal)
      : unnamed_(unnamedFiles), op_(op), signal_(signal) {}

  int openRead(const std::string& path, con::FileHandle* out) override {
    return real_.openRead(path, out);
  }
  int openWrite(const std::string& path, con::FileHandle* out) override {
    return real_.openWrite(path, out);
  }
  int openWaiting(const std::string& path, bool forWriting, con::FileHandle* out) override {
    return real_.openWaiting(path, forWriting, out);
  }
  int create(const std::string& path, uint32_t mode, bool exclusive,
             con::FileHandle* out) override {
    return real_.create(path, mode, exclusive, out);
  }
  int createUnnamed(const std::string& directory, uint32_t mode, con::FileHandle* out) override {
    return unnamed_ ? real_.createUnnamed(directory, mode, out) : EOPNOTSUPP;
  }
  int link(con::FileHandle file, const std::string& path) override {
    return real_.link(file, path);
  }
  int info(const std::string& path, bool followLinks, con::FileInfo* out) override {
    return real_.info(path, followLinks, out);
  }
  int infoOf(con::FileHandle file, con::FileInfo* out) override { return real_.infoOf(file, out); }
  int read(con::FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    return real_.read(file, buffer, size, got);
  }
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    if (op_ == Op::Write && ++writes_ == 2) raise(signal_);
    return real_.write(file, buffer, size, put);
  }
  int sync(con::FileHandle file) override { return real_.sync(file); }
  int setOwnerAndMode(con::FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) override {
    return real_.setOwnerAndMode(file, uid, gid, mode);
  }
  int close(con::FileHandle file) override { return real_.close(file); }
  int remove(const std::string& path) override { return real_.remove(path); }
  int rename(const std::string& from, const std::string& to) override {
    if (op_ == Op::Rename) raise(signal_);
    return real_.rename(from, to);
  }
  int listDirectory(const std::string& path, std::vector<std::string>* names) override {
    return real_.listDirectory(path, names);
  }
  int readLink(const std::string& path, std::string* target) override {
    return real_.readLink(path, target);
  }
  bool directoryWritable(const std::string& path) override { return real_.directoryWritable(path); }
  void removeOnCrash(const std::string& path) override { real_.removeOnCrash(path); }

 private:
  std::unique_ptr<con::FileSystem> owned_ = con::realFileSystem(nullptr);
  con::FileSystem& real_ = *owned_;
  bool unnamed_;
  Op op_;
  int signal_;
  int writes_ = 0;
};

// A crash signal during the pass, or between the naming of the finished file and its rename
// over the output, takes the new file with it, and so does kill -9 where it has no name yet:
// only the old output remains.
TEST_F(RealFiles, CrashSignalsLeaveNoNewFile) {
  struct Case {
    const char* what;
    bool unnamed, outputExists;
    Op op;
    int signal;
  };
  const Case cases[] = {
      {"a named file during the pass", false, true, Op::Write, SIGUSR1},
      {"a named new output during the pass", false, false, Op::Write, SIGALRM},
      {"a named file before its rename", false, false, Op::Rename, SIGUSR2},
      {"between the link and the rename", true, true, Op::Rename, SIGUSR1},
      {"an unnamed file at kill -9", true, true, Op::Write, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A build without unnamed files has only the named ones.
    if (c.unnamed && !KV_HAVE_O_TMPFILE) continue;
    if (c.outputExists) put("out", "old output");
    EXPECT_EXIT(
        {
          DyingFiles files(c.unnamed, c.op, c.signal);
          writeOutput(path("out"), someBytes(3 * kChunkSize), &files);
        },
        ::testing::KilledBySignal(c.signal), "");
    const std::vector<std::string> left = names();
    EXPECT_EQ(left,
              (c.outputExists ? std::vector<std::string>{"out"} : std::vector<std::string>{}));
    if (c.outputExists) {
      EXPECT_EQ(get("out"), "old output");
    }
    std::filesystem::remove(path("out"));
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
