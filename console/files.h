// The narrow file interface both programs use, and the host's implementation of it.
// Every operation returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The host's file system. A signal that cuts a blocking read or write short (a FIFO that waits
// for its peer) is told to `interrupted`, which may end the program; else the call is made
// again.
std::unique_ptr<FileSystem> realFileSystem(std::function<void()> interrupted);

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

}  // namespace con
