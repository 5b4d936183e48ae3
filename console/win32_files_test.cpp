// The Win32 file interface on real files (Windows only; under Wine in the tests).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/support.h"

namespace con {
namespace {

class Win32Files : public ::testing::Test, public con::testing::TempDir {
 protected:
  Win32Files() : TempDir("win32_files_test") {}

  std::string readAll(const std::string& name) {
    FileHandle h;
    EXPECT_EQ(fs_.openRead(name, &h), 0);
    std::string data;
    char buffer[64];
    std::size_t got = 0;
    while (fs_.read(h, buffer, sizeof buffer, &got) == 0 && got > 0) data.append(buffer, got);
    EXPECT_EQ(fs_.close(h), 0);
    return data;
  }
  void writeNew(const std::string& name, const std::string& data) {
    FileHandle h;
    ASSERT_EQ(fs_.create(name, 0666, true, &h), 0);
    std::size_t put = 0;
    ASSERT_EQ(fs_.write(h, data.data(), data.size(), &put), 0);
    EXPECT_EQ(put, data.size());
    ASSERT_EQ(fs_.close(h), 0);
  }

  std::unique_ptr<FileSystem> owned_ = realFileSystem(nullptr);
  FileSystem& fs_ = *owned_;
};

// Errors are the numbers Linux gives for the same cause.
TEST_F(Win32Files, CreateWriteReadInfoAndTheErrorsOfEach) {
  writeNew(path("a"), "twelve bytes");
  FileHandle h;
  EXPECT_EQ(fs_.create(path("a"), 0666, true, &h), 17);  // exists
  FileInfo info;
  ASSERT_EQ(fs_.info(path("a"), true, &info), 0);
  EXPECT_EQ(info.type, FileType::Regular);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.links, 1u);
  EXPECT_NE(info.inode, 0u);
  EXPECT_EQ(readAll(path("a")), "twelve bytes");

  EXPECT_EQ(fs_.info(path("missing"), true, &info), 2);
  EXPECT_EQ(fs_.info(path("missing\\a"), true, &info), 2);  // a directory on the way
  EXPECT_EQ(fs_.openRead(path("missing"), &h), 2);
  EXPECT_EQ(fs_.create(path("missing\\a"), 0666, false, &h), 2);

  // A directory opens, as on Linux, and reading it is the error Linux gives.
  std::filesystem::create_directory(path("d"));
  ASSERT_EQ(fs_.info(path("d"), true, &info), 0);
  EXPECT_EQ(info.type, FileType::Directory);
  ASSERT_EQ(fs_.openRead(path("d"), &h), 0);
  char byte;
  std::size_t got = 0;
  EXPECT_EQ(fs_.read(h, &byte, 1, &got), 21);
  EXPECT_EQ(fs_.close(h), 0);
  EXPECT_EQ(fs_.openWrite(path("d"), &h), 21);
  std::string target;
  EXPECT_EQ(fs_.readLink(path("a"), &target), 22);  // not a link
}

// Identity is the volume serial and the file ID: a hard link and another case of the name
// are the same file, a copy is not.
TEST_F(Win32Files, SameFileByHardLinkAndByAnotherCase) {
  writeNew(path("data"), "precious");
  writeNew(path("copy"), "precious");
  ASSERT_TRUE(CreateHardLinkW(std::filesystem::path(path("hard")).c_str(),
                              std::filesystem::path(path("data")).c_str(), nullptr));
  FileInfo data, hard, upper, copy;
  ASSERT_EQ(fs_.info(path("data"), true, &data), 0);
  ASSERT_EQ(fs_.info(path("hard"), true, &hard), 0);
  ASSERT_EQ(fs_.info(path("DATA"), true, &upper), 0);
  ASSERT_EQ(fs_.info(path("copy"), true, &copy), 0);
  EXPECT_EQ(data.links, 2u);
  EXPECT_EQ(hard.device, data.device);
  EXPECT_EQ(hard.inode, data.inode);
  EXPECT_EQ(upper.inode, data.inode);
  EXPECT_NE(copy.inode, data.inode);
}

TEST_F(Win32Files, DeviceNamesAreDevices) {
  for (const char* name : {"nul", "NUL", "nul.txt"}) {
    SCOPED_TRACE(name);
    FileInfo info;
    ASSERT_EQ(fs_.info(name, true, &info), 0);
    EXPECT_EQ(info.type, FileType::CharDevice);
    FileHandle h;
    ASSERT_EQ(fs_.openWrite(name, &h), 0);
    std::size_t put = 0;
    EXPECT_EQ(fs_.write(h, "gone", 4, &put), 0);
    EXPECT_EQ(put, 4u);
    EXPECT_EQ(fs_.close(h), 0);
  }
}

// Names come back as UTF-8 in byte order, without "." and ".."; a rename replaces.
TEST_F(Win32Files, ListRenameRemoveAndWritableDirectory) {
  writeNew(path("K\xc3\xb6ln"), "1");
  writeNew(path("LOG.KV"), "2");
  writeNew(path("b"), "3");
  std::vector<std::string> names;
  ASSERT_EQ(fs_.listDirectory(dir().string(), &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"K\xc3\xb6ln", "LOG.KV", "b"}));
  EXPECT_EQ(fs_.listDirectory(path("missing"), &names), 2);

  ASSERT_EQ(fs_.rename(path("b"), path("LOG.KV")), 0);
  EXPECT_EQ(readAll(path("LOG.KV")), "3");
  EXPECT_EQ(fs_.remove(path("K\xc3\xb6ln")), 0);
  EXPECT_EQ(fs_.remove(path("K\xc3\xb6ln")), 2);
  EXPECT_EQ(this->names(), (std::vector<std::string>{"LOG.KV"}));

  EXPECT_TRUE(fs_.directoryWritable(dir().string()));
  EXPECT_FALSE(fs_.directoryWritable(path("missing")));
  EXPECT_EQ(this->names(), (std::vector<std::string>{"LOG.KV"}));  // the probe is gone
}

// The file a crash must not leave is delete-on-close while it is written, and stays open past
// its close until it is renamed (or removed), so that no moment leaves it behind.
TEST_F(Win32Files, TheMarkedFileGoesUnlessItIsRenamed) {
  writeNew(path("out"), "old output");
  fs_.removeOnCrash(path("new"));
  FileHandle h;
  ASSERT_EQ(fs_.create(path("new"), 0666, true, &h), 0);
  std::size_t put = 0;
  ASSERT_EQ(fs_.write(h, "coded", 5, &put), 0);
  ASSERT_EQ(fs_.close(h), 0);
  ASSERT_EQ(fs_.rename(path("new"), path("out")), 0);
  fs_.removeOnCrash("");
  EXPECT_EQ(readAll(path("out")), "coded");
  EXPECT_EQ(names(), (std::vector<std::string>{"out"}));

  fs_.removeOnCrash(path("new"));
  ASSERT_EQ(fs_.create(path("new"), 0666, true, &h), 0);
  ASSERT_EQ(fs_.close(h), 0);
  ASSERT_EQ(fs_.remove(path("new")), 0);
  fs_.removeOnCrash("");
  EXPECT_EQ(names(), (std::vector<std::string>{"out"}));

  // Forgotten, it stays.
  fs_.removeOnCrash(path("kept"));
  ASSERT_EQ(fs_.create(path("kept"), 0666, true, &h), 0);
  fs_.removeOnCrash("");
  ASSERT_EQ(fs_.close(h), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"kept", "out"}));
}

TEST_F(Win32Files, AKilledProcessLeavesNoMarkedFile) {
  const std::string marked = sharedPath("new");
  EXPECT_EXIT(
      {
        fs_.removeOnCrash(marked);
        FileHandle h;
        if (fs_.create(marked, 0666, true, &h) != 0) ExitProcess(3);
        std::size_t put = 0;
        fs_.write(h, "half", 4, &put);
        fs_.close(h);
        TerminateProcess(GetCurrentProcess(), 9);
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_TRUE(names().empty());
}

TEST_F(Win32Files, PathsAreWindowsPaths) {
  EXPECT_TRUE(fs_.pathRules().windows);
}

}  // namespace
}  // namespace con
