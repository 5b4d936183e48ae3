/*
 * Pins down the in-memory file system that stands in for the host's, so that code tested against
 * it meets the same results and errno values. The tests build a small tree with the add calls,
 * then work on it through the FileSystem operations and look at the outcome with contents, paths
 * and exists. They cover path lookup and links, creating and renaming, faults injected with
 * failOn, and files that get their name only after they are written. Each test makes its own
 * FakeFileSystem, but within a test the steps build on each other, so their order matters.
 */
#include "console/testing/fake_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/files.h"

namespace con {
namespace {

// The fake behaves as the real system does for what the programs do with files.
TEST(FakeFileSystem, FilesDirectoriesAndLinks) {
  FakeFileSystem fs;
  // No call adds /kv itself: adding a file brings its parent directory into being, which the first
  // info below relies on.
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
  // Kept to tell the file from the link to it: following links must arrive at this inode, not
  // following them at another.
  const uint64_t inode = info.inode;
  ASSERT_EQ(fs.info("/abs/link", true, &info), 0);  // two links on the way
  EXPECT_EQ(info.inode, inode);
  // Not following applies to the last part of the path only: /abs is still resolved to /kv, and
  // the answer describes the link found there.
  ASSERT_EQ(fs.info("/abs/link", false, &info), 0);
  EXPECT_EQ(info.type, FileType::Symlink);
  EXPECT_NE(info.inode, inode);
  ASSERT_EQ(fs.info("/dev/fifo", true, &info), 0);
  EXPECT_EQ(info.type, FileType::Fifo);
  EXPECT_EQ(fs.info("/loop", true, &info), ELOOP);
  // A regular file in the middle of a path gives ENOTDIR, a missing directory ENOENT.
  EXPECT_EQ(fs.info("/kv/LOG.KV/x", true, &info), ENOTDIR);
  EXPECT_EQ(fs.info("/none/x", true, &info), ENOENT);
  // A doubled slash and a "." part change nothing in the lookup.
  EXPECT_EQ(fs.info("//kv/./LOG.KV", true, &info), 0);

  std::string target;
  EXPECT_EQ(fs.readLink("/kv/link", &target), 0);
  EXPECT_EQ(target, "LOG.KV");
  EXPECT_EQ(fs.readLink("/kv/LOG.KV", &target), EINVAL);
  EXPECT_EQ(fs.contents("/abs/link"), "data");

  std::vector<std::string> names;
  ASSERT_EQ(fs.listDirectory("/kv", &names), 0);
  // Byte order puts capitals first: "L" is 76, "l" is 108.
  EXPECT_EQ(names, (std::vector<std::string>{"LOG.KV", "link"}));
  ASSERT_EQ(fs.listDirectory("/", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"abs", "dev", "kv", "loop"}));
  EXPECT_EQ(fs.listDirectory("/kv/LOG.KV", &names), ENOTDIR);

  // A FIFO or device opens without blocking and reads as empty; a directory opens but
  // does not read.
  FileHandle h;
  // Starts at 1 so that the 0 expected below must have been stored by the read.
  std::size_t got = 1;
  char buf[8];
  ASSERT_EQ(fs.openRead("/dev/fifo", &h), 0);
  EXPECT_EQ(fs.read(h, buf, sizeof buf, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.close(h), 0);
  ASSERT_EQ(fs.openRead("/kv", &h), 0);
  EXPECT_EQ(fs.read(h, buf, sizeof buf, &got), EISDIR);
  EXPECT_EQ(fs.close(h), 0);
  // A handle is dead after its close; a second close reports it and does not disturb the count of
  // open handles.
  EXPECT_EQ(fs.close(h), EBADF);
  EXPECT_EQ(fs.openWrite("/kv", &h), EISDIR);
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST(FakeFileSystem, CreateWriteAndRename) {
  FakeFileSystem fs;
  fs.addFile("/d/in", "input");
  fs.addFile("/d/ro", "x", 0444);
  // The target is relative to the link's own directory, so it means /d/made, which does not exist
  // yet.
  fs.addSymlink("/d/dangling", "made");
  FileHandle h;
  EXPECT_EQ(fs.create("/d/in", 0600, true, &h), EEXIST);
  // An exclusive create does not follow the link: the name is taken even though nothing stands
  // behind it.
  EXPECT_EQ(fs.create("/d/dangling", 0600, true, &h), EEXIST);
  EXPECT_EQ(fs.create("/nodir/f", 0600, false, &h), ENOENT);
  EXPECT_EQ(fs.openWrite("/d/ro", &h), EACCES);
  EXPECT_EQ(fs.openWrite("/d/new", &h), ENOENT);

  // Creating through a dangling link makes its target; writes may be short.
  ASSERT_EQ(fs.create("/d/dangling", 0640, false, &h), 0);
  // At most three bytes go through per call: of the six offered first, "abc" is written and put
  // says 3, so the next call must offer the rest, "def".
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
  // Two bytes over the start of "input" leave the other three, giving "INput".
  EXPECT_EQ(fs.write(h, "IN", 2, &put), 0);
  fs.close(h);
  EXPECT_EQ(fs.contents("/d/in"), "INput");
  ASSERT_EQ(fs.create("/d/in", 0600, false, &h), 0);
  fs.close(h);
  EXPECT_EQ(fs.contents("/d/in"), "");

  // Rename keeps the node (an open handle still sees it) and replaces the target.
  ASSERT_EQ(fs.openRead("/d/made", &h), 0);
  // The handle was opened under the old name; the read below still gets the data after the move,
  // and the emptied /d/in is replaced.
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
  // Renaming a directory carries its entries along, so /d/in is now found as /e/in.
  EXPECT_EQ(fs.rename("/d", "/e"), 0);
  EXPECT_EQ(fs.contents("/e/in"), "abcdef");
  EXPECT_EQ(fs.remove("/e"), EISDIR);
  EXPECT_EQ(fs.remove("/e/in"), 0);
  EXPECT_EQ(fs.remove("/e/in"), ENOENT);

  // Read-only directories allow writing existing files but no new names.
  fs.readOnlyDirectories = true;
  EXPECT_FALSE(fs.directoryWritable("/e"));
  EXPECT_EQ(fs.create("/e/other", 0600, false, &h), EACCES);
  // The link itself came along with the directory, so the refusal is due to the read-only
  // directory and not to a missing name.
  EXPECT_EQ(fs.rename("/e/dangling", "/e/z"), EACCES);
  EXPECT_EQ(fs.remove("/e/ro"), EACCES);
  fs.readOnlyDirectories = false;
  EXPECT_TRUE(fs.directoryWritable("/e"));
  // A regular file is no writable directory, whatever the flag says.
  EXPECT_FALSE(fs.directoryWritable("/e/ro"));
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST(FakeFileSystem, InjectedFaults) {
  using Op = FakeFileSystem::Op;
  FakeFileSystem fs;
  fs.addFile("f", "abc");
  FileHandle h;
  // The arguments after the error are how many calls pass first and how many then fail: open 1
  // passes, 2 and 3 fail, 4 passes again.
  fs.failOn(Op::OpenRead, EMFILE, 1, 2);  // the second and third opens fail
  ASSERT_EQ(fs.openRead("f", &h), 0);
  fs.close(h);
  EXPECT_EQ(fs.openRead("f", &h), EMFILE);
  EXPECT_EQ(fs.openRead("f", &h), EMFILE);
  ASSERT_EQ(fs.openRead("f", &h), 0);
  // Without the two counts the fault hits the next call alone; the later create and listDirectory
  // succeed on their second try for that reason.
  fs.failOn(Op::Close, EIO);
  EXPECT_EQ(fs.close(h), EIO);
  EXPECT_EQ(fs.openHandles(), 0);  // released all the same

  fs.failOn(Op::Create, ENOSPC);
  EXPECT_EQ(fs.create("g", 0644, false, &h), ENOSPC);
  // A failed create must leave no empty file behind.
  EXPECT_FALSE(fs.exists("g"));
  ASSERT_EQ(fs.create("g", 0644, false, &h), 0);
  fs.failOn(Op::Write, ENOSPC, 1);
  std::size_t put = 0;
  EXPECT_EQ(fs.write(h, "12", 2, &put), 0);
  EXPECT_EQ(fs.write(h, "34", 2, &put), ENOSPC);
  // The first write left 2 here; a failed one sets it back to 0, as the real file system does, so
  // a caller adding up put counts nothing twice.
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
  // "g" is still listed and there is no "h": the failed rename and remove changed nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"f", "g"}));
}

TEST(FakeFileSystem, UnnamedFilesAndLinks) {
  using Op = FakeFileSystem::Op;
  FakeFileSystem fs;
  fs.addFile("/d/taken", "x");
  FileHandle h;
  fs.unnamedFiles = false;
  // The same error that the real file system returns when built without O_TMPFILE, so callers'
  // fallbacks can be tested here.
  EXPECT_EQ(fs.createUnnamed("/d", 0600, &h), EOPNOTSUPP);
  fs.unnamedFiles = true;
  EXPECT_EQ(fs.createUnnamed("/none", 0600, &h), ENOENT);
  ASSERT_EQ(fs.createUnnamed("/d", 0640, &h), 0);
  std::size_t put = 0;
  EXPECT_EQ(fs.write(h, "data", 4, &put), 0);
  // The open file holds data by now but shows up under no path until link names it.
  EXPECT_EQ(fs.paths(), (std::vector<std::string>{"/d", "/d/taken"}));
  // A refused link leaves the file open and intact: after EEXIST and the injected ENOSPC, the
  // third attempt names it with its data.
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
  // The one name given by link is the only one counted.
  EXPECT_EQ(info.links, 1u);
  // One that is closed without a name leaves nothing.
  ASSERT_EQ(fs.createUnnamed("/d", 0600, &h), 0);
  EXPECT_EQ(fs.close(h), 0);
  EXPECT_EQ(fs.paths(), (std::vector<std::string>{"/d", "/d/named", "/d/taken"}));
}

}  // namespace
}  // namespace con
