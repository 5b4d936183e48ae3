// An in-memory file system for the tests, with faults to inject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "console/files.h"

namespace con {

// The file system of a test: paths in memory, with faults to inject. Its calls may come from
// more than one thread (a program's writer thread, say): each takes the fake's lock.
class FakeFileSystem : public FileSystem {
 public:
  enum class Op {
    OpenRead,
    OpenWrite,
    Create,  // create and createUnnamed
    Info,    // info and infoOf
    Read,
    Write,
    Close,  // the handle is released all the same, as close(2) does
    Remove,
    Rename,
    List,
    SetOwnerAndMode,
    ReadLink,
    Link,
    Sync,
  };

  struct Node {
    FileInfo info;
    std::string data;        // regular files
    std::string linkTarget;  // symbolic links
  };

  void addFile(const std::string& path, std::string_view data, uint32_t mode = 0644);
  void addDirectory(const std::string& path, uint32_t mode = 0755);  // 0555: we may not write it
  void addNode(const std::string& path, FileType type);              // a FIFO, a device ...
  void addSymlink(const std::string& path, const std::string& target);
  bool exists(const std::string& path) const;
  std::string contents(const std::string& path) const;
  std::vector<std::string> paths() const;

  // The next `count` calls of op (after `skip` successful ones) fail with error.
  void failOn(Op op, int error, int skip = 0, int count = 1);
  // Writes take at most this many bytes a call (0: no limit): short writes.
  void limitWrites(std::size_t bytes) { writeLimit_ = bytes; }
  // Reads give at most this many bytes a call (0: no limit), as a pipe may.
  void limitReads(std::size_t bytes) { readLimit_ = bytes; }
  bool readOnlyDirectories = false;
  // False: createUnnamed is refused, as on a file system without unnamed files.
  bool unnamedFiles = true;
  // True: every file's ID is 0, as some network shares give it on Windows.
  bool unknownIds = false;

  int openRead(const std::string& path, FileHandle* out) override;
  int openWrite(const std::string& path, FileHandle* out) override;
  int openWaiting(const std::string& path, bool forWriting, FileHandle* out) override;
  int create(const std::string& path, uint32_t mode, bool exclusive, FileHandle* out) override;
  int createUnnamed(const std::string& directory, uint32_t mode, FileHandle* out) override;
  int link(FileHandle file, const std::string& path) override;
  int info(const std::string& path, bool followLinks, FileInfo* out) override;
  int infoOf(FileHandle file, FileInfo* out) override;
  int read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override;
  int write(FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override;
  int sync(FileHandle file) override;
  int setOwnerAndMode(FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) override;
  int close(FileHandle file) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int listDirectory(const std::string& path, std::vector<std::string>* names) override;
  int readLink(const std::string& path, std::string* target) override;
  bool directoryWritable(const std::string& path) override;
  // Nothing to do: the fake's files go with the test process.
  void removeOnCrash(const std::string&) override {}

  int openHandles() const;

 private:
  struct Fault {
    int error, skip, count;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;  // kept while open, even when removed or renamed
    std::size_t position = 0;
    bool writable = false;
  };
  int injected(Op op);
  // The path with its symbolic links resolved (the last one only when followLast); fails
  // with ENOENT, ENOTDIR or ELOOP when a directory on the way is missing or not one.
  int resolve(const std::string& path, bool followLast, std::string* out) const;
  std::shared_ptr<Node> find(const std::string& resolvedPath) const;
  // As find, and the root and the current directory, which always exist.
  std::shared_ptr<Node> findOrRoot(const std::string& resolvedPath);
  bool isDirectory(const std::string& resolvedPath) const;
  // 0 when a new entry may be made in (or removed from) the parent of resolvedPath.
  int parentWritable(const std::string& resolvedPath) const;
  std::shared_ptr<Node> makeNode(const std::string& path, FileType type, uint32_t mode);
  FileHandle openHandle(std::shared_ptr<Node> node, bool writable);

  mutable std::recursive_mutex mutex_;  // a call may make another
  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<std::string, std::shared_ptr<Node>> roots_;  // "/" and "" (the current directory)
  std::map<Op, Fault> faults_;
  std::map<FileHandle, OpenFile> open_;
  FileHandle nextHandle_ = 3;
  std::size_t writeLimit_ = 0;
  std::size_t readLimit_ = 0;
  uint64_t nextInode_ = 1;
};

}  // namespace con
