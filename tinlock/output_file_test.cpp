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
