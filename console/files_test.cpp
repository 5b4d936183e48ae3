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
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"

namespace con {
namespace {

// All lines of a file in the fake, reading at most readLimit bytes a call.
std::vector<std::string> readLines(const std::string& data, std::size_t readLimit = 0,
                                   std::size_t maxLength = 255, int* error = nullptr) {
  FakeFileSystem fs;
  fs.addFile("log", data);
  fs.limitReads(readLimit);
  FileHandle h;
  EXPECT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h, maxLength);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  EXPECT_FALSE(reader.next(line)) << "the end stays the end";
  if (error) *error = reader.error();
  fs.close(h);
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string data;
  Lines lines;
};

TEST(LineReader, LineEnds) {
  const std::string long300(300, 'x');
  const std::string long255(255, 'x');
  static const LineCase cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", {"ab", "cd"}},
      {"lone LF", "ab\ncd\n", {"ab", "cd"}},
      {"mixed", "a\r\nb\rc\nd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n\n\r", {"", "", "", ""}},
      {"no line end at all", "abc", {"abc"}},
      {"empty file", "", {}},
      {"code 26 ends the file",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"code 26 after a line end",
       "ab\r\n\x1a"
       "cd\r\n",
       {"ab"}},
      {"code 26 first",
       "\x1a"
       "ab",
       {}},
      {"code 26 after a lone CR", "ab\r\x1a\n", {"ab"}},
      {"other control codes stay", "a\tb\x01\x7f\r\n", {"a\tb\x01\x7f"}},
      {"long line cut, rest skipped", long300 + "\r\nnext\r\n", {long255, "next"}},
      {"long line cut at its CR", long300 + "\rnext", {long255, "next"}},
      {"long line at the end", "a\n" + long300, {"a", long255}},
      {"exactly 255 stays whole", long255 + "\nb", {long255, "b"}},
      {"code 26 in the skipped rest",
       long300 + "\x1a"
                 "b\n",
       {long255}},
  };
  // Each case read whole and in pieces, so that every line end meets a buffer boundary.
  for (std::size_t limit : {0, 1, 2, 3, 7, 20}) {
    for (const LineCase& c : cases) {
      EXPECT_EQ(readLines(c.data, limit), c.lines) << c.name << ", reads of " << limit;
    }
  }
}

// The scan tests sixteen bytes at a time where the processor allows and one at a time
// elsewhere: a line end or a code 26 at every place in and after such a block is found.
TEST(LineReader, LineEndAtEveryPlace) {
  std::string data;
  Lines lines;
  for (std::size_t n = 0; n <= 40; ++n) {
    lines.push_back(std::string(n, static_cast<char>('a' + n % 26)));
    data += lines.back() + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(readLines(data), lines);
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string line(n, 'x');
    EXPECT_EQ(readLines(line + "\x1a" + "after\n"), n == 0 ? Lines{} : Lines{line}) << n;
  }
}

// Lines of at most 100 characters, each with an LF, that make exactly `size` bytes.
std::string filledTo(std::size_t size, Lines& lines) {
  std::string data;
  while (data.size() < size) {
    const std::size_t n = std::min<std::size_t>(100, size - data.size() - 1);
    lines.push_back(std::string(n, static_cast<char>('d' + lines.size() % 20)));
    data += lines.back() + "\n";
  }
  return data;
}

// The reader looks for line ends 64 bytes at a time within a read of 64 KiB, and takes every
// code up to 26 as a possible one: the ends, code 26 and the other low codes at the edges of
// those blocks and of the reads, with long lines across them.
TEST(LineReader, EndsAtTheEdgesOfBlocksAndReads) {
  const std::size_t read = 64 * 1024;
  const auto a = [](std::size_t n) { return std::string(n, 'a'); };
  const std::string c300(300, 'c'), c255(255, 'c');
  // The first line of each read is found another way: "x" comes first, and the rest stands
  // two bytes on, so that 61 characters end at a block's last byte.
  const std::string x = "x\n";
  std::vector<LineCase> cases = {
      {"CR at a block's last byte, its LF the next block's first",
       x + a(61) + "\r\nz\r\n",
       {"x", a(61), "z"}},
      {"CR LF the last two bytes of a block", x + a(60) + "\r\nz\r\n", {"x", a(60), "z"}},
      {"lone CR at a block's last byte", x + a(61) + "\rz", {"x", a(61), "z"}},
      {"LF at a block's first byte", x + a(62) + "\nz", {"x", a(62), "z"}},
      {"empty lines over a block's edge", x + a(61) + "\n\r\n\r\n", {"x", a(61), "", ""}},
      {"code 26 at a block's first byte", x + a(62) + "\x1a" + "z\r\n", {"x", a(62)}},
      {"code 26 after a CR at a block's edge", x + a(61) + "\r\x1a\n", {"x", a(61)}},
      {"tab, 1 and 25 at a block's edges are text",
       x + a(61) + "\t\x01" + a(62) + "\x19\r\n",
       {"x", a(61) + "\t\x01" + a(62) + "\x19"}},
      {"a long line across blocks, cut, the next one whole",
       x + c300 + "\r\n" + a(61) + "\n",
       {"x", c255, a(61)}},
      {"a long line that ends at a block's last byte",
       x + std::string(317, 'c') + "\r\nz",
       {"x", c255, "z"}},
  };
  // The same at the end of the first read.
  const auto atTheRead = [&](const char* name, std::size_t before, const std::string& tail,
                             const Lines& tailLines) {
    LineCase c{name, "", {}};
    c.data = filledTo(read - before, c.lines) + tail;
    c.lines.insert(c.lines.end(), tailLines.begin(), tailLines.end());
    cases.push_back(c);
  };
  atTheRead("CR the read's last byte, its LF the next read's first", 2, "y\r\nz", {"y", "z"});
  atTheRead("LF the next read's first byte", 1, "y\nz", {"y", "z"});
  atTheRead("a line across the reads", 30, std::string(60, 'm') + "\r\nz",
            {std::string(60, 'm'), "z"});
  atTheRead("a long line across the reads, cut", 100, c300 + "\ry", {c255, "y"});
  atTheRead("code 26 the next read's first byte", 0,
            "\x1a"
            "z\n",
            {});
  for (std::size_t limit :
       {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{65}, std::size_t{4093}}) {
    for (const LineCase& c : cases) {
      EXPECT_EQ(readLines(c.data, limit), c.lines) << c.name << ", reads of " << limit;
    }
  }
  // The views the scan takes are the same lines.
  for (const LineCase& c : cases) {
    FakeFileSystem fs;
    fs.addFile("log", c.data);
    FileHandle h;
    ASSERT_EQ(fs.openRead("log", &h), 0);
    LineReader reader(fs, h);
    Lines lines;
    reader.eachLine([&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    EXPECT_EQ(lines, c.lines) << c.name << ", each line";
    fs.close(h);
  }
}

TEST(LineReader, CrAtTheEndOfTheBufferAndLfAtTheStartOfTheNext) {
  // The reader's buffer is 64 KiB: the CR of line 2 is its last byte, the LF the next one.
  const std::size_t buffer = 64 * 1024;
  std::string first(100, 'a');
  std::string second(buffer - first.size() - 2 - 1, 'b');
  std::string data = first + "\r\n" + second + "\r\nthird\r\n";
  ASSERT_EQ(data[buffer - 1], '\r');
  ASSERT_EQ(data[buffer], '\n');
  EXPECT_EQ(readLines(data, 0, buffer), (Lines{first, second, "third"}));
  // A line over the boundary, with CR line ends only.
  std::string across(buffer + 50, 'c');
  EXPECT_EQ(readLines("x\r" + across + "\ry", 0, 2 * buffer), (Lines{"x", across, "y"}));
}

TEST(LineReader, ManyCrOnlyLinesAreReadInOrder) {
  // CR line ends only, over more than one buffer.
  std::string data;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back(std::to_string(i));
    data += expected.back() + "\r";
  }
  data += "last\n";
  expected.push_back("last");
  EXPECT_EQ(readLines(data), expected);
}

TEST(LineReader, ReadErrorEndsTheFileThere) {
  FakeFileSystem fs;
  fs.addFile("log", "one\r\ntwo\r\nthree\r\nfour\r\n");
  fs.limitReads(8);                             // "one\r\ntwo" then "\r\nthree\r"
  fs.failOn(FakeFileSystem::Op::Read, EIO, 1);  // the second read fails
  FileHandle h;
  ASSERT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h);
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(reader.next(line));  // the line cut short by the error still counts
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_FALSE(reader.next(line));  // no read is tried after the error
  EXPECT_EQ(reader.error(), EIO);
}

TEST(LineReader, ReusesTheCallersString) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += "0123456789012345678901234567890123456789\r\n";
  FakeFileSystem fs;
  fs.addFile("log", data);
  FileHandle h;
  ASSERT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h);
  std::string line;
  line.reserve(255);
  const char* storage = line.data();
  int count = 0;
  while (reader.next(line)) {
    ++count;
    EXPECT_EQ(line.data(), storage);
  }
  EXPECT_EQ(count, 1000);
}

// The fake behaves as the real system does for what the programs do with files.
TEST(FakeFileSystem, FilesDirectoriesAndLinks) {
  FakeFileSystem fs;
  fs.addFile("/kv/LOG.KV", "data", 0640);
  fs.addSymlink("/kv/link", "LOG.KV");
  fs.addSymlink("/abs", "/kv");
  fs.addSymlink("/loop", "/loop");
  fs.addNode("/dev/fifo", FileType::Fifo);

  FileInfo info;
  ASSERT_EQ(fs.info("/kv", true, &info), 0);
  EXPECT_EQ(info.type, FileType::Directory);
  ASSERT_EQ(fs.info("/kv/LOG.KV", true, &info), 0);
  EXPECT_EQ(info.type, FileType::Regular);
  EXPECT_EQ(info.size, 4u);
  EXPECT_EQ(info.mode, 0640u);
  const uint64_t inode = info.inode;
  ASSERT_EQ(fs.info("/abs/link", true, &info), 0);  // two links on the way
  EXPECT_EQ(info.inode, inode);
  ASSERT_EQ(fs.info("/abs/link", false, &info), 0);
  EXPECT_EQ(info.type, FileType::Symlink);
  EXPECT_NE(info.inode, inode);
  ASSERT_EQ(fs.info("/dev/fifo", true, &info), 0);
  EXPECT_EQ(info.type, FileType::Fifo);
  EXPECT_EQ(fs.info("/loop", true, &info), ELOOP);
  EXPECT_EQ(fs.info("/kv/LOG.KV/x", true, &info), ENOTDIR);
  EXPECT_EQ(fs.info("/none/x", true, &info), ENOENT);
  EXPECT_EQ(fs.info("//kv/./LOG.KV", true, &info), 0);

  std::string target;
  EXPECT_EQ(fs.readLink("/kv/link", &target), 0);
  EXPECT_EQ(target, "LOG.KV");
  EXPECT_EQ(fs.readLink("/kv/LOG.KV", &target), EINVAL);
  EXPECT_EQ(fs.contents("/abs/link"), "data");

  std::vector<std::string> names;
  ASSERT_EQ(fs.listDirectory("/kv", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"LOG.KV", "link"}));
  ASSERT_EQ(fs.listDirectory("/", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"abs", "dev", "kv", "loop"}));
  EXPECT_EQ(fs.listDirectory("/kv/LOG.KV", &names), ENOTDIR);

  // A FIFO or device opens without blocking and reads as empty; a directory opens but
  // does not read.
  FileHandle h;
  std::size_t got = 1;
  char buf[8];
  ASSERT_EQ(fs.openRead("/dev/fifo", &h), 0);
  EXPECT_EQ(fs.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.close(h), 0);
  ASSERT_EQ(fs.openRead("/kv", &h), 0);
  EXPECT_EQ(fs.read(h, buf, sizeof buf, &got), EISDIR);
  EXPECT_EQ(fs.close(h), 0);
  EXPECT_EQ(fs.close(h), EBADF);
  EXPECT_EQ(fs.openWrite("/kv", &h), EISDIR);
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST(FakeFileSystem, CreateWriteAndRename) {
  FakeFileSystem fs;
  fs.addFile("/d/in", "input");
  fs.addFile("/d/ro", "x", 0444);
  fs.addSymlink("/d/dangling", "made");
  FileHandle h;
  EXPECT_EQ(fs.create("/d/in", 0600, true, &h), EEXIST);
  EXPECT_EQ(fs.create("/d/dangling", 0600, true, &h), EEXIST);
  EXPECT_EQ(fs.create("/nodir/f", 0600, false, &h), ENOENT);
  EXPECT_EQ(fs.openWrite("/d/ro", &h), EACCES);
  EXPECT_EQ(fs.openWrite("/d/new", &h), ENOENT);

  // Creating through a dangling link makes its target; writes may be short.
  ASSERT_EQ(fs.create("/d/dangling", 0640, false, &h), 0);
  fs.limitWrites(3);
  std::size_t put = 0;
  EXPECT_EQ(fs.write(h, "abcdef", 6, &put), 0);
  EXPECT_EQ(put, 3u);
  EXPECT_EQ(fs.write(h, "def", 3, &put), 0);
  EXPECT_EQ(fs.setOwnerAndMode(h, 7, 8, 0604), 0);
  EXPECT_EQ(fs.close(h), 0);
  EXPECT_EQ(fs.contents("/d/made"), "abcdef");
  FileInfo info;
  ASSERT_EQ(fs.info("/d/made", false, &info), 0);
  EXPECT_EQ(info.uid, 7u);
  EXPECT_EQ(info.gid, 8u);
  EXPECT_EQ(info.mode, 0604u);

  // Writing without truncation overwrites from the start; create empties.
  fs.limitWrites(0);
  ASSERT_EQ(fs.openWrite("/d/in", &h), 0);
  EXPECT_EQ(fs.write(h, "IN", 2, &put), 0);
  fs.close(h);
  EXPECT_EQ(fs.contents("/d/in"), "INput");
  ASSERT_EQ(fs.create("/d/in", 0600, false, &h), 0);
  fs.close(h);
  EXPECT_EQ(fs.contents("/d/in"), "");

  // Rename keeps the node (an open handle still sees it) and replaces the target.
  ASSERT_EQ(fs.openRead("/d/made", &h), 0);
  EXPECT_EQ(fs.rename("/d/made", "/d/in"), 0);
  EXPECT_FALSE(fs.exists("/d/made"));
  EXPECT_EQ(fs.contents("/d/in"), "abcdef");
  char buf[8];
  std::size_t got = 0;
  EXPECT_EQ(fs.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(std::string(buf, got), "abcdef");
  fs.close(h);
  EXPECT_EQ(fs.rename("/d/none", "/d/x"), ENOENT);
  EXPECT_EQ(fs.rename("/d/in", "/d"), EISDIR);
  EXPECT_EQ(fs.rename("/d", "/e"), 0);
  EXPECT_EQ(fs.contents("/e/in"), "abcdef");
  EXPECT_EQ(fs.remove("/e"), EISDIR);
  EXPECT_EQ(fs.remove("/e/in"), 0);
  EXPECT_EQ(fs.remove("/e/in"), ENOENT);

  // Read-only directories allow writing existing files but no new names.
  fs.readOnlyDirectories = true;
  EXPECT_FALSE(fs.directoryWritable("/e"));
  EXPECT_EQ(fs.create("/e/other", 0600, false, &h), EACCES);
  EXPECT_EQ(fs.rename("/e/dangling", "/e/z"), EACCES);
  EXPECT_EQ(fs.remove("/e/ro"), EACCES);
  fs.readOnlyDirectories = false;
  EXPECT_TRUE(fs.directoryWritable("/e"));
  EXPECT_FALSE(fs.directoryWritable("/e/ro"));
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST(FakeFileSystem, InjectedFaults) {
  using Op = FakeFileSystem::Op;
  FakeFileSystem fs;
  fs.addFile("f", "abc");
  FileHandle h;
  fs.failOn(Op::OpenRead, EMFILE, 1, 2);  // the second and third opens fail
  ASSERT_EQ(fs.openRead("f", &h), 0);
  fs.close(h);
  EXPECT_EQ(fs.openRead("f", &h), EMFILE);
  EXPECT_EQ(fs.openRead("f", &h), EMFILE);
  ASSERT_EQ(fs.openRead("f", &h), 0);
  fs.failOn(Op::Close, EIO);
  EXPECT_EQ(fs.close(h), EIO);
  EXPECT_EQ(fs.openHandles(), 0);  // released all the same

  fs.failOn(Op::Create, ENOSPC);
  EXPECT_EQ(fs.create("g", 0644, false, &h), ENOSPC);
  EXPECT_FALSE(fs.exists("g"));
  ASSERT_EQ(fs.create("g", 0644, false, &h), 0);
  fs.failOn(Op::Write, ENOSPC, 1);
  std::size_t put = 0;
  EXPECT_EQ(fs.write(h, "12", 2, &put), 0);
  EXPECT_EQ(fs.write(h, "34", 2, &put), ENOSPC);
  EXPECT_EQ(put, 0u);
  fs.close(h);
  EXPECT_EQ(fs.contents("g"), "12");

  FileInfo info;
  fs.failOn(Op::Info, EACCES);
  EXPECT_EQ(fs.info("f", true, &info), EACCES);
  fs.failOn(Op::Rename, EXDEV);
  EXPECT_EQ(fs.rename("g", "h"), EXDEV);
  fs.failOn(Op::Remove, EPERM);
  EXPECT_EQ(fs.remove("g"), EPERM);
  std::vector<std::string> names;
  fs.failOn(Op::List, EIO);
  EXPECT_EQ(fs.listDirectory(".", &names), EIO);
  ASSERT_EQ(fs.listDirectory(".", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"f", "g"}));
}

TEST(FakeFileSystem, UnnamedFilesAndLinks) {
  using Op = FakeFileSystem::Op;
  FakeFileSystem fs;
  fs.addFile("/d/taken", "x");
  FileHandle h;
  fs.unnamedFiles = false;
  EXPECT_EQ(fs.createUnnamed("/d", 0600, &h), EOPNOTSUPP);
  fs.unnamedFiles = true;
  EXPECT_EQ(fs.createUnnamed("/none", 0600, &h), ENOENT);
  ASSERT_EQ(fs.createUnnamed("/d", 0640, &h), 0);
  std::size_t put = 0;
  EXPECT_EQ(fs.write(h, "data", 4, &put), 0);
  EXPECT_EQ(fs.paths(), (std::vector<std::string>{"/d", "/d/taken"}));
  EXPECT_EQ(fs.link(h, "/d/taken"), EEXIST);
  fs.failOn(Op::Link, ENOSPC);
  EXPECT_EQ(fs.link(h, "/d/named"), ENOSPC);
  fs.failOn(Op::Sync, EIO);
  EXPECT_EQ(fs.sync(h), EIO);
  EXPECT_EQ(fs.sync(h), 0);
  ASSERT_EQ(fs.link(h, "/d/named"), 0);
  EXPECT_EQ(fs.close(h), 0);
  EXPECT_EQ(fs.contents("/d/named"), "data");
  FileInfo info;
  ASSERT_EQ(fs.info("/d/named", false, &info), 0);
  EXPECT_EQ(info.mode, 0640u);
  EXPECT_EQ(info.links, 1u);
  // One that is closed without a name leaves nothing.
  ASSERT_EQ(fs.createUnnamed("/d", 0600, &h), 0);
  EXPECT_EQ(fs.close(h), 0);
  EXPECT_EQ(fs.paths(), (std::vector<std::string>{"/d", "/d/named", "/d/taken"}));
}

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
