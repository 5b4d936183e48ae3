#include "console/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/features.h"
#include "console/testing/support.h"

namespace con {
namespace {

// The real file system, on a fresh temporary directory.
class RealFiles : public ::testing::Test, public con::testing::TempDir {
 protected:
  RealFiles() : TempDir("files_test") {}

  // A signal that cuts a wait short is counted, and the call made again.
  std::atomic<int> interruptions_ = 0;
  int interruptionsSeen() const { return interruptions_; }
  std::unique_ptr<FileSystem> owned_ = realFileSystem([this] { ++interruptions_; });
  FileSystem& fs_ = *owned_;
};

TEST_F(RealFiles, CreateWriteReadAndInfo) {
  FileHandle h;
  ASSERT_EQ(fs_.create(path("a"), 0600, true, &h), 0);
  std::size_t put = 0;
  EXPECT_EQ(fs_.write(h, "hello\r\nworld", 12, &put), 0);
  EXPECT_EQ(put, 12u);
  EXPECT_EQ(fs_.close(h), 0);
  EXPECT_EQ(fs_.create(path("a"), 0600, true, &h), EEXIST);

  FileInfo info;
  ASSERT_EQ(fs_.info(path("a"), true, &info), 0);
  EXPECT_EQ(info.type, FileType::Regular);
  EXPECT_EQ(info.size, 12u);
  EXPECT_EQ(info.links, 1u);
  EXPECT_EQ(info.mode & 0700, 0600u);

  ASSERT_EQ(fs_.openRead(path("a"), &h), 0);
  FileInfo same;
  ASSERT_EQ(fs_.infoOf(h, &same), 0);
  EXPECT_EQ(same.inode, info.inode);
  EXPECT_EQ(same.device, info.device);
  LineReader reader(fs_, h);
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "hello");
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "world");
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), 0);
  fs_.close(h);

  // Opening for writing keeps the rest of the file.
  ASSERT_EQ(fs_.openWrite(path("a"), &h), 0);
  EXPECT_EQ(fs_.write(h, "J", 1, &put), 0);
  fs_.close(h);
  ASSERT_EQ(fs_.openRead(path("a"), &h), 0);
  char buf[32];
  std::size_t got = 0;
  EXPECT_EQ(fs_.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "Jello\r\nworld");
  fs_.close(h);

  EXPECT_EQ(fs_.openRead(path("missing"), &h), ENOENT);
  EXPECT_EQ(fs_.openWrite(path("missing"), &h), ENOENT);
}

TEST_F(RealFiles, FifoOpensWithoutBlockingAndTypesAreKnown) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  FileHandle h;
  // No writer: the open returns at once and the read finds the end.
  ASSERT_EQ(fs_.openRead(path("fifo"), &h), 0);
  FileInfo info;
  ASSERT_EQ(fs_.infoOf(h, &info), 0);
  EXPECT_EQ(info.type, FileType::Fifo);
  char buf[4];
  std::size_t got = 1;
  EXPECT_EQ(fs_.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  fs_.close(h);
  // Writing to a FIFO without a reader fails instead of hanging.
  EXPECT_EQ(fs_.openWrite(path("fifo"), &h), ENXIO);

  ASSERT_EQ(fs_.info(dir().string(), true, &info), 0);
  EXPECT_EQ(info.type, FileType::Directory);
  ASSERT_EQ(fs_.info("/dev/null", true, &info), 0);
  EXPECT_EQ(info.type, FileType::CharDevice);

  ASSERT_EQ(::symlink("fifo", path("link").c_str()), 0);
  ASSERT_EQ(fs_.info(path("link"), false, &info), 0);
  EXPECT_EQ(info.type, FileType::Symlink);
  ASSERT_EQ(fs_.info(path("link"), true, &info), 0);
  EXPECT_EQ(info.type, FileType::Fifo);
  std::string target;
  ASSERT_EQ(fs_.readLink(path("link"), &target), 0);
  EXPECT_EQ(target, "fifo");
  EXPECT_EQ(fs_.readLink(path("fifo"), &target), EINVAL);
}

// A FIFO's open waits until a writer holds it, as a blocking open would, even one that has
// written nothing yet; the bytes then come as they are written.
TEST_F(RealFiles, FifoOpenWaitsUntilAWriterHoldsIt) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const int writer = ::open(path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  FileHandle h;
  ASSERT_EQ(fs_.openWaiting(path("fifo"), false, &h), 0);
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  char buf[8];
  std::size_t got = 0;
  EXPECT_EQ(fs_.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "abc");
  ::close(writer);
  EXPECT_EQ(fs_.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  fs_.close(h);
  // A file that is no FIFO opens at once, for writing too.
  put("plain", "x");
  ASSERT_EQ(fs_.openWaiting(path("plain"), true, &h), 0);
  fs_.close(h);
  EXPECT_EQ(fs_.openWaiting(path("missing"), true, &h), ENOENT);
}

TEST_F(RealFiles, AnUnnamedFileHasANameOnlyOnceLinked) {
  FileHandle h;
  const int made = fs_.createUnnamed(dir().string(), 0640, &h);
  if (!KV_HAVE_O_TMPFILE) {
    EXPECT_EQ(made, EOPNOTSUPP);
    return;
  }
  ASSERT_EQ(made, 0);
  std::size_t put = 0;
  EXPECT_EQ(fs_.write(h, "unnamed", 7, &put), 0);
  EXPECT_EQ(fs_.sync(h), 0);
  EXPECT_TRUE(names().empty());
  this->put("taken", "x");
  EXPECT_EQ(fs_.link(h, path("taken")), EEXIST);
  ASSERT_EQ(fs_.link(h, path("named")), 0);
  EXPECT_EQ(fs_.close(h), 0);
  EXPECT_EQ(get("named"), "unnamed");
  // One that is closed without a name leaves nothing.
  ASSERT_EQ(fs_.createUnnamed(dir().string(), 0600, &h), 0);
  EXPECT_EQ(fs_.close(h), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"named", "taken"}));
  EXPECT_EQ(fs_.createUnnamed(path("none"), 0600, &h), ENOENT);
}

void ignoreSignal(int) {}

TEST_F(RealFiles, AReadCutShortByASignalIsToldAndMadeAgain) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  FileHandle h;
  ASSERT_EQ(fs_.openRead(path("fifo"), &h), 0);
  const int writer = ::open(path("fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  // A handler without SA_RESTART, as the console's own: the blocked read returns EINTR.
  struct sigaction action = {}, saved = {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
  char buf[8];
  std::size_t got = 0;
  int error = -1;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    error = fs_.read(h, buf, sizeof buf, &got);
    done = true;
  });
  // Signals until one has cut the read short (at most a few seconds), then the data.
  for (int i = 0; i < 500 && interruptionsSeen() == 0; ++i) {
    ::pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::write(writer, "late", 4), 4);
  reader.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  ::close(writer);
  fs_.close(h);
  EXPECT_TRUE(done);
  EXPECT_GE(interruptionsSeen(), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buf, got), "late");
}

TEST_F(RealFiles, RenameRemoveListAndWritableDirectory) {
  FileHandle h;
  for (const char* name : {"b", "B", "a"}) {
    ASSERT_EQ(fs_.create(path(name), 0644, false, &h), 0);
    fs_.close(h);
  }
  std::vector<std::string> names;
  ASSERT_EQ(fs_.listDirectory(dir().string(), &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));  // byte order

  EXPECT_EQ(fs_.rename(path("a"), path("c")), 0);
  EXPECT_EQ(fs_.rename(path("a"), path("d")), ENOENT);
  EXPECT_EQ(fs_.remove(path("b")), 0);
  EXPECT_EQ(fs_.remove(path("b")), ENOENT);
  ASSERT_EQ(fs_.listDirectory(dir().string(), &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "c"}));
  EXPECT_EQ(fs_.listDirectory(path("c"), &names), ENOTDIR);

  EXPECT_TRUE(fs_.directoryWritable(dir().string()));
  EXPECT_FALSE(fs_.directoryWritable(path("c")));
  EXPECT_FALSE(fs_.directoryWritable(path("none")));
}

}  // namespace
}  // namespace con
