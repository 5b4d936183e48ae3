#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "console/console.h"  // waitReadable: a FIFO open acts on keys and signals
#include "console/features.h"
#include "console/signals.h"

// Sizes, offsets and directory entries of files over 2 GiB, on 32-bit targets too.
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit: build with -D_FILE_OFFSET_BITS=64");

namespace con {
namespace {

FileType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISFIFO(mode)) return FileType::Fifo;
  if (S_ISCHR(mode)) return FileType::CharDevice;
  if (S_ISBLK(mode)) return FileType::BlockDevice;
  if (S_ISLNK(mode)) return FileType::Symlink;
  if (S_ISSOCK(mode)) return FileType::Socket;
  return FileType::Other;
}

void fillInfo(const struct stat& st, FileInfo* out) {
  out->type = typeOf(st.st_mode);
  out->size = static_cast<uint64_t>(st.st_size);
  out->device = static_cast<uint64_t>(st.st_dev);
  out->inode = static_cast<uint64_t>(st.st_ino);
  out->mode = static_cast<uint32_t>(st.st_mode & 07777);
  out->links = static_cast<uint32_t>(st.st_nlink);
  out->uid = st.st_uid;
  out->gid = st.st_gid;
}

// Opens without blocking: a FIFO without its other end would hang the open.
int openNonBlockingOnly(const std::string& path, int flags, mode_t mode, int* out) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *out = fd;
  return 0;
}

// Reads and writes wait as usual from here on; on a failure the descriptor is closed.
int makeBlocking(int fd) {
  const int current = ::fcntl(fd, F_GETFL);
  if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  return 0;
}

// Opens without blocking, then makes the descriptor blocking again.
int openNonBlocking(const std::string& path, int flags, mode_t mode, FileHandle* out) {
  int fd = -1;
  if (const int error = openNonBlockingOnly(path, flags, mode, &fd)) return error;
  if (const int error = makeBlocking(fd)) return error;
  *out = fd;
  return 0;
}

// How often the open of a FIFO looks again for its other end: nothing tells when a reader
// comes, nor when a writer comes that writes nothing yet.
constexpr int kPeerPollMs = 20;

bool isFifo(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

#if KV_HAVE_O_TMPFILE
// The name under which the system gives access to an open file.
std::string procPath(int fd) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return path;
}
#endif

// Waits, on a FIFO opened for reading without blocking, until a writer holds it, as a blocking
// open would: data has come, a writer has come and gone, or one holds it without writing (a
// read finds nothing yet, where without a writer it finds the end). A byte that such a read
// takes is handed back in *taken (-1: none).
int waitForWriter(int fd, int* taken) {
  *taken = -1;
  for (;;) {
    pollfd ready = {fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) return 0;
    uint8_t byte;
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) {
      *taken = byte;
      return 0;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n < 0 && errno != EINTR) return errno;
    waitReadable(fd, kPeerPollMs);
  }
}

class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(std::function<void()> interrupted)
      : interrupted_(std::move(interrupted)) {}

  int openRead(const std::string& path, FileHandle* out) override {
    return openNonBlocking(path, O_RDONLY, 0, out);
  }
  int openWrite(const std::string& path, FileHandle* out) override {
    return openNonBlocking(path, O_WRONLY, 0, out);
  }
  int openWaiting(const std::string& path, bool forWriting, FileHandle* out) override {
    if (forWriting) {
      for (;;) {
        const int error = openNonBlocking(path, O_WRONLY, 0, out);
        if (error != ENXIO || !isFifo(path)) return error;
        waitReadable(-1, kPeerPollMs);
      }
    }
    int fd = -1;
    if (const int error = openNonBlockingOnly(path, O_RDONLY, 0, &fd)) return error;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
      int taken;
      if (const int error = waitForWriter(fd, &taken)) {
        ::close(fd);
        return error;
      }
      if (taken >= 0) taken_[fd] = static_cast<uint8_t>(taken);
    }
    if (const int error = makeBlocking(fd)) {
      taken_.erase(fd);
      return error;
    }
    *out = fd;
    return 0;
  }
  int create(const std::string& path, uint32_t mode, bool exclusive, FileHandle* out) override {
    int flags = O_WRONLY | O_CREAT | O_TRUNC | (exclusive ? O_EXCL : 0);
    return openNonBlocking(path, flags, static_cast<mode_t>(mode & 07777), out);
  }
#if KV_HAVE_O_TMPFILE
  int createUnnamed(const std::string& directory, uint32_t mode, FileHandle* out) override {
    const std::string in = directory.empty() ? "." : directory;
    int fd;
    do {
      fd = ::open(in.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    // Without /proc the file could never be given its name.
    if (::access(procPath(fd).c_str(), F_OK) != 0) {
      ::close(fd);
      return EOPNOTSUPP;
    }
    *out = fd;
    return 0;
  }
  int link(FileHandle file, const std::string& path) override {
    const int r =
        ::linkat(AT_FDCWD, procPath(file).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    return r < 0 ? errno : 0;
  }
#else
  int createUnnamed(const std::string&, uint32_t, FileHandle*) override {
    return EOPNOTSUPP;
  }
  int link(FileHandle, const std::string&) override {
    return EOPNOTSUPP;
  }
#endif
  int info(const std::string& path, bool followLinks, FileInfo* out) override {
    struct stat st;
    int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r < 0) return errno;
    fillInfo(st, out);
    return 0;
  }
  int infoOf(FileHandle file, FileInfo* out) override {
    struct stat st;
    if (::fstat(file, &st) < 0) return errno;
    fillInfo(st, out);
    return 0;
  }
  int read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    if (const auto it = taken_.find(file); it != taken_.end() && size > 0) {
      *static_cast<uint8_t*>(buffer) = it->second;
      taken_.erase(it);
      *got = 1;
      return 0;
    }
    ssize_t n;
    do {
      n = ::read(file, buffer, size);
    } while (n < 0 && errno == EINTR && interruptionHandled());
    if (n < 0) {
      *got = 0;
      return errno;
    }
    *got = static_cast<std::size_t>(n);
    return 0;
  }
  int write(FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    ssize_t n;
    do {
      n = ::write(file, buffer, size);
    } while (n < 0 && errno == EINTR && interruptionHandled());
    if (n < 0) {
      *put = 0;
      return errno;
    }
    *put = static_cast<std::size_t>(n);
    return 0;
  }
  int sync(FileHandle file) override {
    int r;
    do {
      r = ::fsync(file);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? errno : 0;
  }
  int setOwnerAndMode(FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) override {
    // Only root may give a file away; others keep what they may (the group, if they are
    // in it). The mode comes after the owner, since a change of owner clears set-id bits.
    if (::fchown(file, uid, gid) < 0) {
      if (errno != EPERM) return errno;
      if (::fchown(file, static_cast<uid_t>(-1), gid) < 0 && errno != EPERM) return errno;
    }
    if (::fchmod(file, static_cast<mode_t>(mode & 07777)) < 0) return errno;
    return 0;
  }
  int close(FileHandle file) override {
    taken_.erase(file);
    // After an interrupted close the descriptor is gone on Linux: never retried.
    if (::close(file) < 0 && errno != EINTR) return errno;
    return 0;
  }
  int remove(const std::string& path) override {
    return ::unlink(path.c_str()) < 0 ? errno : 0;
  }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
  }
  int listDirectory(const std::string& path, std::vector<std::string>* names) override {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno;
    names->clear();
    errno = 0;
    while (struct dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names->emplace_back(entry->d_name);
      }
    }
    int error = errno;
    ::closedir(dir);
    if (error) return error;
    std::sort(names->begin(), names->end());
    return 0;
  }
  int readLink(const std::string& path, std::string* target) override {
    std::vector<char> buffer(256);
    for (;;) {
      ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return errno;
      if (static_cast<std::size_t>(n) < buffer.size()) {
        target->assign(buffer.data(), static_cast<std::size_t>(n));
        return 0;
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  bool directoryWritable(const std::string& path) override {
    const char* p = path.empty() ? "." : path.c_str();
    struct stat st;
    return ::stat(p, &st) == 0 && S_ISDIR(st.st_mode) && ::access(p, W_OK | X_OK) == 0;
  }
  void removeOnCrash(const std::string& path) override {
    signals::removeOnCrash(path);
  }

 private:
  // A signal cut a blocking read or write short: told, and then the call is made again.
  bool interruptionHandled() {
    if (interrupted_) interrupted_();
    return true;
  }

  std::function<void()> interrupted_;
  std::map<FileHandle, uint8_t> taken_;  // the first byte of a FIFO, read by its open
};

}  // namespace

std::unique_ptr<FileSystem> realFileSystem(std::function<void()> interrupted) {
  return std::make_unique<RealFileSystem>(std::move(interrupted));
}

}  // namespace con
