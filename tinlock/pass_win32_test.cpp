// The coding pass on Windows' own files (Windows only; under Wine in the tests): the output
// replaced, a failed rename, the same file under other names, a device, a killed pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/support.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using fixtures::encoded;
using fixtures::lastLine;
using fixtures::RealFiles;
using fixtures::runTinlock;
using fixtures::someBytes;

// Runs whole encoding passes on real files in a test directory and checks what they leave on disk.
// A test lays down its input and any old output, runs the program with a password typed, then
// compares the exit code, the last screen row or the contents. Every test also lists the
// directory, so a leftover working file fails it. Two tests move the process-wide current
// directory there to use relative names, and put it back afterwards. The last one runs the pass in
// a child process, through a file system that ends that process at a chosen call.
std::wstring wide(const std::string& path) {
  return std::filesystem::path(path).wstring();
}

TEST_F(RealFiles, ReplacesAnOutputAndKeepsItWhenTheRenameFails) {
  put("in", someBytes(50000));
  put("out", "old output");
  // The carriage return ends the typed password, so the model below is given "pw" without it.
  ASSERT_EQ(runTinlock({"C", path("in"), path("out")}, "pw\r", nullptr).exitCode, 0);
  EXPECT_TRUE(get("out") == encoded(someBytes(50000), "pw"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));

  // Another program holds the output without letting it be replaced: the rename fails, and
  // the old output stays whole.
  put("out", "old output");
  // The share mode leaves out FILE_SHARE_DELETE. Others may still open the file to read or write,
  // but Windows refuses to replace or delete it while this handle is open.
  const HANDLE holder =
      CreateFileW(wide(path("out")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto run = runTinlock({"C", path("in"), path("out")}, "pw\r", nullptr);
  CloseHandle(holder);
  EXPECT_EQ(run.exitCode, 13);
  EXPECT_EQ(lastLine(run.screen), "Runtime error 013 at 0000:0247.");
  EXPECT_EQ(get("out"), "old output");
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "out"}));
}

// An output with a second link is coded beside it first, then copied over it: both names
// hold the new content, and the coded file is gone.
TEST_F(RealFiles, AHardLinkedOutputIsCopiedOverInPlace) {
  put("in", someBytes(50000));
  put("out", "old output");
  ASSERT_TRUE(CreateHardLinkW(wide(path("other")).c_str(), wide(path("out")).c_str(), nullptr));
  ASSERT_EQ(runTinlock({"C", path("in"), path("out")}, "pw\r", nullptr).exitCode, 0);
  EXPECT_TRUE(get("out") == encoded(someBytes(50000), "pw"));
  EXPECT_TRUE(get("other") == get("out"));
  EXPECT_EQ(names(), (std::vector<std::string>{"in", "other", "out"}));
}

TEST_F(RealFiles, ErrorStopsGiveTheLinuxNumbers) {
  put("in", someBytes(5000));
  std::filesystem::create_directory(path("adir"));
  // The exit code is the number in the error line, so 2 appears as 002. The last name has 256
  // characters, one more than the 255 Windows file systems usually allow in one name.
  const struct {
    std::string output;
    int exitCode;
    std::string line;
  } cases[] = {
      {path("nodir\\out"), 2, "Runtime error 002 at 0000:0163."},
      {path("adir"), 21, "Runtime error 021 at 0000:0163."},
      {path(std::string(256, 'n')), 36, "Runtime error 036 at 0000:0163."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const auto run = runTinlock({"C", path("in"), c.output}, "pw\r", nullptr);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(lastLine(run.screen), c.line);
    EXPECT_EQ(names(), (std::vector<std::string>{"adir", "in"}));
  }
}

TEST_F(RealFiles, SameFileByHardLinkAndByAnotherCaseIsRefused) {
  put("data", "precious");
  ASSERT_TRUE(CreateHardLinkW(wide(path("hard")).c_str(), wide(path("data")).c_str(), nullptr));
  // A comparison of names could catch "DATA", but "hard" is a different name for the same file.
  // "HARD" against "data" combines both differences.
  const struct {
    std::string input, output;
  } cases[] = {{"data", "DATA"}, {"data", "hard"}, {"HARD", "data"}, {"data", ".\\Data"}};
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + c.output);
    const auto run = runTinlock({"C", c.input, c.output}, "pw\r", nullptr);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lastLine(run.screen),
              "[Tinderlock Error] Input and output are the same file : " + c.output);
    EXPECT_EQ(get("data"), "precious");
  }
  // Windows will not remove a directory that is some process's current directory, so this one must
  // be left before it can be cleaned up.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(names(), (std::vector<std::string>{"data", "hard"}));
}

// A device is written as it is, with no file made beside it.
TEST_F(RealFiles, DeviceNameIsWrittenInPlace) {
  put("in", someBytes(20000));
  const std::filesystem::path cwd = std::filesystem::current_path();
  // With the test directory current, a file wrongly created under the device's name would show up
  // in names().
  std::filesystem::current_path(dir());
  for (const char* device : {"nul", "NUL"}) {
    SCOPED_TRACE(device);
    const auto run = runTinlock({"C", "in", device}, "pw\r", nullptr);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(lastLine(run.screen), "Encoding 100%");
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(names(), (std::vector<std::string>{"in"}));
}

// The real file system, with the process killed (TerminateProcess: no destructor, no exit
// handler runs) just before one operation.
class KilledFiles : public fixtures::PassedOnFiles {
 public:
  enum class At { SecondWrite, Close, Rename };
  explicit KilledFiles(At at) : at_(at) {}

  // The real call goes first because the handle is known only after it succeeds. Keeping it lets
  // close() tell the new file from the input.
  int create(const std::string& path, uint32_t mode, bool exclusive,
             con::FileHandle* out) override {
    const int error = PassedOnFiles::create(path, mode, exclusive, out);
    if (error == 0) created_ = *out;
    return error;
  }
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    // Writes are counted whatever their handle, and the second is stopped before it is passed on,
    // so exactly one has reached the real file system.
    if (at_ == At::SecondWrite && ++writes_ == 2) kill();
    return PassedOnFiles::write(file, buffer, size, put);
  }
  int close(con::FileHandle file) override {
    if (at_ == At::Close && file == created_) kill();
    return PassedOnFiles::close(file);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (at_ == At::Rename) kill();
    return PassedOnFiles::rename(from, to);
  }

 private:
  [[noreturn]] static void kill() {
    TerminateProcess(GetCurrentProcess(), 9);
    // TerminateProcess is not declared as never returning. The loop keeps the [[noreturn]] promise
    // true.
    for (;;) Sleep(INFINITE);
  }

  At at_;
  int writes_ = 0;
  con::FileHandle created_ = -1;
};

// Killed during the pass, at the new file's close or before its rename over the output, the
// process leaves only the input and the old output.
TEST_F(RealFiles, AKilledPassLeavesNoNewFile) {
  using At = KilledFiles::At;
  const struct {
    const char* what;
    At at;
    bool outputExists;
  } cases[] = {
      {"during the pass", At::SecondWrite, true},
      {"during the pass, a new output", At::SecondWrite, false},
      {"at the close", At::Close, true},
      {"before the rename", At::Rename, true},
      {"before the rename, a new output", At::Rename, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three chunks make the pass write more than once, which the SecondWrite cases need to be
    // reached.
    put("in", someBytes(3 * kChunkSize));
    if (c.outputExists) put("out", "old output");
    const std::vector<std::string> args = {"C", sharedPath("in"), sharedPath("out")};
    // On Windows googletest runs this statement in a new process that repeats the test up to here.
    // Both processes must mean the same files, since the parent checks them afterwards. A run that
    // returned without being killed would fail the check, as would any exit code but 9.
    EXPECT_EXIT(
        {
          KilledFiles files(c.at);
          runTinlock(args, "pw\r", &files);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(names(), (c.outputExists ? std::vector<std::string>{"in", "out"}
                                       : std::vector<std::string>{"in"}));
    if (c.outputExists) {
      EXPECT_EQ(get("out"), "old output");
    }
    // A case without an old output must not inherit one: the first leaves "out" behind and the
    // second expects only "in". Removing a missing file is no error here.
    std::filesystem::remove(path("out"));
  }
}

}  // namespace
}  // namespace tinlock
