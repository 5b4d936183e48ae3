// The output file on its own: the replacement of an existing output, the writes in place,
// and what an error stop or a break leaves behind.
#include "tinlock/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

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
using fixtures::lastLine;
using fixtures::someBytes;
using fixtures::writeOutput;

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

// An output in a directory we may not write is coded whole in /tmp first and copied over it
// only then: a failure before the copy leaves it as it was, and no file anywhere.
TEST(OutputFile, UnreplaceableOutputKeepsItsContentUntilTheCopy) {
  using Op = FakeFileSystem::Op;
  struct Case {
    const char* what;
    Op op;
    int error, skip, count, exitCode;
    const char* lastLine;
    bool oldKept;
  };
  // Three chunks: three writes in the pass, three in the copy.
  const Case cases[] = {
      {"done", Op::Read, 0, 0, 0, 0, "", false},
      {"/tmp cannot take the file", Op::Create, ENOSPC, 0, 2, ENOSPC,
       "Runtime error 028 at 0000:0163.", true},
      {"/tmp full during the pass", Op::Write, ENOSPC, 1, 1, ENOSPC,
       "Runtime error 028 at 0000:01E9.", true},
      {"the new file fails to reach the disk", Op::Sync, EIO, 0, 1, EIO,
       "Runtime error 005 at 0000:0230.", true},
      {"the new file fails to read back", Op::Read, EIO, 0, 1, EIO,
       "Runtime error 005 at 0000:025C.", true},
      {"the disk fills during the copy", Op::Write, ENOSPC, 4, 1, ENOSPC,
       "Runtime error 028 at 0000:025C.", false},
  };
  const std::string data = someBytes(3 * kChunkSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.addDirectory("/tmp");
    files.addDirectory("/ro", 0555);
    files.addFile("/ro/out", "old output", 0644);
    if (c.error != 0) files.failOn(c.op, c.error, c.skip, c.count);
    const con::testing::RunResult run = writeOutput("/ro/out", data, &files);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(lastLine(run.screen), c.lastLine);
    if (c.oldKept) {
      EXPECT_EQ(files.contents("/ro/out"), "old output");
    } else if (c.exitCode == 0) {
      EXPECT_EQ(files.contents("/ro/out"), data);
    }
    EXPECT_EQ(files.paths(), (std::vector<std::string>{"/ro", "/ro/out", "/tmp"}));
    EXPECT_EQ(files.openHandles(), 0);
  }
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

}  // namespace
}  // namespace tinlock
