// The narrow file interface both programs use, with a real and an in-memory implementation.
// Every operation returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/host_paths.h"

namespace con {

using FileHandle = int;

enum class FileType { Regular, Directory, Fifo, CharDevice, BlockDevice, Symlink, Socket, Other };

struct FileInfo {
  FileType type = FileType::Regular;
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  // permission bits
  uint32_t links = 1;
  uint32_t uid = 0, gid = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens for reading; never blocks on a FIFO without a writer.
  virtual int openRead(const std::string& path, FileHandle* out) = 0;
  // Opens an existing file for writing without truncating it.
  virtual int openWrite(const std::string& path, FileHandle* out) = 0;
  // Opens for reading, or for writing without truncating, as a plain blocking open does: a
  // FIFO waits for a writer (or a reader), while a Ctrl-Break or a termination signal still
  // ends the program at once.
  virtual int openWaiting(const std::string& path, bool forWriting, FileHandle* out) = 0;
  // Creates (or empties) a file with the given permission bits (less the umask).
  // exclusive: fail with EEXIST when it exists.
  virtual int create(const std::string& path, uint32_t mode, bool exclusive, FileHandle* out) = 0;
  // Creates a file without a name in a directory ("" the current one), open for writing, with
  // the given permission bits (less the umask). Fails where the system offers no such files.
  virtual int createUnnamed(const std::string& directory, uint32_t mode, FileHandle* out) = 0;
  // Gives an open file (one without a name, say) the name path; EEXIST when it is taken.
  virtual int link(FileHandle file, const std::string& path) = 0;
  virtual int info(const std::string& path, bool followLinks, FileInfo* out) = 0;
  virtual int infoOf(FileHandle file, FileInfo* out) = 0;
  // Reads up to size bytes; *got is 0 at the end of the file.
  virtual int read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes up to size bytes; *put may be less than size.
  virtual int write(FileHandle file, const void* buffer, std::size_t size, std::size_t* put) = 0;
  // Writes the file's data through to the disk.
  virtual int sync(FileHandle file) = 0;
  // Owner, group and mode of an open file (as far as the system allows).
  virtual int setOwnerAndMode(FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) = 0;
  virtual int close(FileHandle file) = 0;
  virtual int remove(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // The names in a directory, without "." and "..", in byte order.
  virtual int listDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // The target of a symbolic link, as stored.
  virtual int readLink(const std::string& path, std::string* target) = 0;
  // Whether a directory may be written (files created and renamed in it).
  virtual bool directoryWritable(const std::string& path) = 0;
  // How this file system spells paths: POSIX's unless it says otherwise.
  virtual PathRules pathRules() const { return {}; }
  // The file at path is removed should the process die of a crash signal; "" forgets it.
  virtual void removeOnCrash(const std::string& path) = 0;
};

FileSystem& realFileSystem();

// Lines of a file opened for reading. A line ends at CR LF, a lone CR or a lone LF;
// code 26 ends the file, and so does a read error (kept in error()). A line longer than
// maxLength is cut there and the rest up to its line end is skipped.
class LineReader {
 public:
  LineReader(FileSystem& fs, FileHandle file, std::size_t maxLength = 255);
  // The next line, without its line end; false at the end of the file.
  bool next(std::string& line);
  int error() const { return error_; }

 private:
  bool fill();

  FileSystem& fs_;
  FileHandle file_;
  std::size_t maxLength_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;
  bool afterCr_ = false;  // the last line ended at a CR (an LF may follow)
  bool eof_ = false;
  int error_ = 0;
};

// An in-memory file system for tests, with faults to inject.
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
  void addDirectory(const std::string& path);
  void addNode(const std::string& path, FileType type);  // a FIFO, a device ...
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

  int openHandles() const { return static_cast<int>(open_.size()); }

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
