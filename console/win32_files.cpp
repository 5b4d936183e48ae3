// The file interface on Windows. Paths are UTF-8 (WTF-8) and become UTF-16 for each call;
// errors are the Linux numbers of the same cause. The file that a crash must not leave behind
// (Tinlock's new output) is marked delete-on-close while it is written, so that even a killed
// process leaves nothing.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/host_paths.h"
#include "console/win32_errors.h"
#include "console/win32_text.h"

namespace con {
namespace {

using win32::linux_errno::kBadFile;
using win32::linux_errno::kInvalid;
using win32::linux_errno::kIsDirectory;
using win32::linux_errno::kNotSupported;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The largest read or write of one call (they take a DWORD).
constexpr std::size_t kMaxTransfer = 1u << 30;

int lastError() {
  return win32::linuxErrno(GetLastError());
}

std::string narrow(const wchar_t* text, std::size_t length) {
  return win32::toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string currentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) return narrow(buffer.data(), length);
    buffer.resize(length);  // the size it needs, with its terminating zero
  }
}

// Every path as a file call takes it: in its extended form, which no 260-character limit
// stops where long paths are not enabled system-wide.
std::wstring wide(const std::string& path) {
  const std::u16string units = win32::toUtf16(extendedPath(path, currentDirectory()));
  return std::wstring(units.begin(), units.end());
}

// A 128-bit file ID as the 64 bits the interface keeps: NTFS's IDs have their upper half
// zero and stay as they are; others are folded (a collision there is as unlikely as any).
uint64_t foldId(const FILE_ID_128& id) {
  uint64_t low = 0, high = 0;
  std::memcpy(&low, id.Identifier, 8);
  std::memcpy(&high, id.Identifier + 8, 8);
  return high == 0 ? low : low ^ (high * 0x9E3779B97F4A7C15ull);
}

bool setDeleteOnClose(HANDLE handle, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

int fillInfo(HANDLE handle, bool followedLinks, FileInfo* out) {
  *out = FileInfo{};
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      out->type = FileType::CharDevice;
      out->mode = 0666;
      return 0;
    case FILE_TYPE_PIPE:
      out->type = FileType::Fifo;
      out->mode = 0666;
      return 0;
    case FILE_TYPE_DISK:
      break;
    default:
      out->type = FileType::Other;
      return 0;
  }
  BY_HANDLE_FILE_INFORMATION basic;
  if (!GetFileInformationByHandle(handle, &basic)) return lastError();
  const DWORD attributes = basic.dwFileAttributes;
  out->size = (static_cast<uint64_t>(basic.nFileSizeHigh) << 32) | basic.nFileSizeLow;
  out->links = basic.nNumberOfLinks;
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    out->device = id.VolumeSerialNumber;
    out->inode = foldId(id.FileId);
  } else {
    out->device = basic.dwVolumeSerialNumber;
    out->inode = (static_cast<uint64_t>(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow;
  }
  out->type = attributes & FILE_ATTRIBUTE_DIRECTORY ? FileType::Directory : FileType::Regular;
  if (!followedLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
      out->type = FileType::Symlink;
  }
  // Windows has no permission bits: read-only is the one the attributes tell.
  out->mode = attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  if (out->type == FileType::Directory) out->mode |= 0111;
  return 0;
}

// The path a handle finally reaches, links resolved, in its DOS form (C:\dir\name).
int finalPath(HANDLE handle, std::string* out) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return lastError();
    if (length < buffer.size()) {
      std::wstring_view path(buffer.data(), length);
      if (path.substr(0, 8) == L"\\\\?\\UNC\\") {
        *out = "\\\\" + narrow(path.data() + 8, path.size() - 8);
      } else if (path.substr(0, 4) == L"\\\\?\\") {
        *out = narrow(path.data() + 4, path.size() - 4);
      } else {
        *out = narrow(path.data(), path.size());
      }
      return 0;
    }
    buffer.resize(length);
  }
}

class Win32FileSystem : public FileSystem {
 public:
  int openRead(const std::string& path, FileHandle* out) override {
    return open(path, GENERIC_READ, OPEN_EXISTING, 0, out);
  }
  int openWrite(const std::string& path, FileHandle* out) override {
    return open(path, GENERIC_WRITE, OPEN_EXISTING, 0, out);
  }
  // No file here makes its open wait for a peer.
  int openWaiting(const std::string& path, bool forWriting, FileHandle* out) override {
    return forWriting ? openWrite(path, out) : openRead(path, out);
  }
  int create(const std::string& path, uint32_t, bool exclusive, FileHandle* out) override {
    // DELETE access, so that the file can be marked delete-on-close and renamed while open.
    if (const int error = open(path, GENERIC_WRITE | DELETE, exclusive ? CREATE_NEW : CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, out))
      return error;
    if (!crashPath_.empty() && path == crashPath_) {
      if (!setDeleteOnClose(handles_[*out].handle, true)) {
        const int error = lastError();
        close(*out);
        DeleteFileW(wide(path).c_str());
        return error;
      }
      marked_ = *out;
      markedClosed_ = false;
    }
    return 0;
  }
  // Windows has no files without a name, and so none to name later: the pass writes a hidden
  // one instead.
  int createUnnamed(const std::string&, uint32_t, FileHandle*) override { return kNotSupported; }
  int link(FileHandle, const std::string&) override { return kNotSupported; }
  int info(const std::string& path, bool followLinks, FileInfo* out) override {
    const HANDLE handle = CreateFileW(
        wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastError();
    const int error = fillInfo(handle, followLinks, out);
    CloseHandle(handle);
    return error;
  }
  int infoOf(FileHandle file, FileInfo* out) override {
    const auto it = handles_.find(file);
    if (it == handles_.end()) return kBadFile;
    return fillInfo(it->second.handle, true, out);
  }
  int read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    const auto it = handles_.find(file);
    if (it == handles_.end()) return kBadFile;
    if (it->second.directory) return kIsDirectory;
    DWORD n = 0;
    if (!ReadFile(it->second.handle, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n,
                  nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has come to its end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      return win32::linuxErrno(error);
    }
    *got = n;
    return 0;
  }
  int write(FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    *put = 0;
    const auto it = handles_.find(file);
    if (it == handles_.end()) return kBadFile;
    DWORD n = 0;
    if (!WriteFile(it->second.handle, buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n,
                   nullptr))
      return lastError();
    *put = n;
    return 0;
  }
  int sync(FileHandle file) override {
    const auto it = handles_.find(file);
    if (it == handles_.end()) return kBadFile;
    return FlushFileBuffers(it->second.handle) ? 0 : lastError();
  }
  // Windows keeps no owner and mode bits of this kind: a replaced output keeps the new file's.
  int setOwnerAndMode(FileHandle, uint32_t, uint32_t, uint32_t) override { return 0; }
  int close(FileHandle file) override {
    const auto it = handles_.find(file);
    if (it == handles_.end()) return kBadFile;
    // The marked file stays open, and marked, until it is renamed or removed: closed here, it
    // would be gone, and cleared first, a kill before the rename would leave it.
    if (file == marked_) {
      markedClosed_ = true;
      return FlushFileBuffers(it->second.handle) ? 0 : lastError();
    }
    const bool closed = CloseHandle(it->second.handle) != FALSE;
    handles_.erase(it);
    return closed ? 0 : lastError();
  }
  int remove(const std::string& path) override {
    if (marked_ >= 0 && path == crashPath_) {
      // Marked, it goes when its last handle is closed.
      releaseMarked();
      return 0;
    }
    return DeleteFileW(wide(path).c_str()) ? 0 : lastError();
  }
  int rename(const std::string& from, const std::string& to) override {
    const bool marked = marked_ >= 0 && from == crashPath_;
    if (marked) {
      // Cleared and on the disk before it takes the output's name; MoveFileExW, not
      // ReplaceFileW, which can lose the old file when it fails.
      const HANDLE handle = handles_[marked_].handle;
      if (!setDeleteOnClose(handle, false)) return lastError();
      if (!markedClosed_) FlushFileBuffers(handle);  // close() has flushed it
    }
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const int error = lastError();
      // Still the unfinished output: a kill must not leave it.
      if (marked) setDeleteOnClose(handles_[marked_].handle, true);
      return error;
    }
    if (marked) releaseMarked();
    return 0;
  }
  int listDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    WIN32_FIND_DATAW entry;
    const std::string pattern = joinPath(path.empty() ? "." : path, "*", pathRules());
    const HANDLE find = FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      // A drive's root has no "." and "..": empty, it has no entries at all.
      return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError();
    }
    do {
      const std::string name = narrow(entry.cFileName, wcslen(entry.cFileName));
      if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileW(find, &entry));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return win32::linuxErrno(error);
    std::sort(names->begin(), names->end());
    return 0;
  }
  // A link's target as the file it finally reaches: what Windows keeps in a reparse point is
  // no path that the other calls take as it is.
  int readLink(const std::string& path, std::string* target) override {
    FileInfo info;
    if (const int error = this->info(path, false, &info)) return error;
    if (info.type != FileType::Symlink) return kInvalid;
    const HANDLE handle = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastError();
    const int error = finalPath(handle, target);
    CloseHandle(handle);
    return error;
  }
  // Access rights on Windows are lists, not bits: a file made and dropped at once tells.
  bool directoryWritable(const std::string& path) override {
    static unsigned attempt = 0;
    const std::string probe = joinPath(
        path.empty() ? "." : path,
        ".tinlock-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++attempt),
        pathRules());
    const HANDLE handle = CreateFileW(
        wide(probe).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
  }
  void removeOnCrash(const std::string& path) override {
    if (marked_ >= 0 && path != crashPath_) {
      // Forgotten: the file stays where it is.
      setDeleteOnClose(handles_[marked_].handle, false);
      releaseMarked();
    }
    crashPath_ = path;
  }
  PathRules pathRules() const override { return {.windows = true}; }

 private:
  struct Open {
    HANDLE handle;
    bool directory;
  };

  int open(const std::string& path, DWORD access, DWORD disposition, DWORD attributes,
           FileHandle* out) {
    // Backup semantics opens a directory too, which Linux's open(2) does as well.
    const HANDLE handle = CreateFileW(
        wide(path).c_str(), access, kShareAll, nullptr, disposition,
        attributes | (disposition == OPEN_EXISTING ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastError();
    BY_HANDLE_FILE_INFORMATION basic;
    const bool directory = GetFileType(handle) == FILE_TYPE_DISK &&
                           GetFileInformationByHandle(handle, &basic) &&
                           (basic.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (directory && (access & GENERIC_WRITE)) {
      CloseHandle(handle);
      return kIsDirectory;
    }
    const FileHandle file = next_++;
    handles_[file] = Open{handle, directory};
    *out = file;
    return 0;
  }

  // The marked file is no longer kept open on the program's behalf: closed if the program
  // has closed it, else an ordinary handle of the program's from now on.
  void releaseMarked() {
    if (markedClosed_) {
      CloseHandle(handles_[marked_].handle);
      handles_.erase(marked_);
    }
    marked_ = -1;
    markedClosed_ = false;
  }

  std::map<FileHandle, Open> handles_;
  FileHandle next_ = 3;
  std::string crashPath_;      // the file that must not outlive a crash or a kill
  FileHandle marked_ = -1;     // its handle, marked delete-on-close, while it is open
  bool markedClosed_ = false;  // the program has closed it; it stays open for the rename
};

}  // namespace

// Windows' calls are not cut short by signals: nothing is ever interrupted.
std::unique_ptr<FileSystem> realFileSystem(std::function<void()>) {
  return std::make_unique<Win32FileSystem>();
}

}  // namespace con
