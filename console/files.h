// The narrow file interface both programs use, and the host's implementation of it.
// Every operation returns 0 or an errno value.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The same without a copy: the line stays valid until the next call.
  bool nextView(std::string_view& line);
  // Hands each line in turn to take, a bool(std::string_view) that returns false to stop,
  // until the file ends; a line stays valid while take has it. Inline, with the reader's
  // place in registers, since a scan of a large log takes every line this way.
  template <class Take>
  void eachLine(Take&& take);
  int error() const { return error_; }

 private:
  // The buffer is searched 64 bytes at a time: one bit a byte, set where the byte is a code
  // up to 26, the only ones that can end a line.
  static constexpr std::size_t kBlock = 64;

  // A line that does not end in this buffer: it goes on in the next read.
  bool nextAcrossReads(std::string_view& line);
  bool fill();
  // Takes the bits of the block that holds start_, from start_ on.
  void findBlockOfStart();

  FileSystem& fs_;
  FileHandle file_;
  std::size_t maxLength_;
  std::vector<char> buffer_;  // a read's worth, and a block of blanks behind what was read
  std::string carry_;         // a line that two reads brought
  std::size_t start_ = 0, end_ = 0;
  std::size_t block_ = 0;  // the offset of the block that `ends_` covers
  uint64_t ends_ = 0;      // its bits not yet taken
  bool afterCr_ = false;   // the last line ended at a CR that ended the buffer (an LF may follow)
  bool eof_ = false;
  int error_ = 0;
};

namespace lineends {
constexpr char kEndOfFileMark = 26;

// Bit i set where byte i of the 64 at p is a code up to 26. The portable form, a byte at a
// time, is what the ARM builds run; candidates takes the SSE2 form where the processor has it.
inline uint64_t candidatesPortable(const char* p) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < 64; ++i)
    bits |= static_cast<uint64_t>(static_cast<uint8_t>(p[i]) <= kEndOfFileMark) << i;
  return bits;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: a byte minus 26, held at zero, is zero for those codes alone.
inline uint64_t candidatesSse2(const char* p) {
  const __m128i limit = _mm_set1_epi8(kEndOfFileMark);
  const auto sixteen = [&](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + k);
    const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, limit), _mm_setzero_si128());
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(low))) << (16 * k);
  };
  return sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
}
#endif

inline uint64_t candidates(const char* p) {
#if defined(__SSE2__)
  return candidatesSse2(p);
#else
  return candidatesPortable(p);
#endif
}
}  // namespace lineends

template <class Take>
inline void LineReader::eachLine(Take&& take) {
  for (;;) {
    // The lines that end in this buffer.
    const char* const data = buffer_.data();
    const std::size_t end = end_, maxLength = maxLength_;
    std::size_t start = start_, block = block_;
    uint64_t ends = ends_;
    const auto keepPlace = [&] {
      start_ = start;
      block_ = block;
      ends_ = ends;
    };
    for (;;) {
      // Behind the read's end lie blanks (see fill), so that a block needs no cutting there.
      while (ends == 0) {
        block += kBlock;
        if (block >= end) break;
        ends = lineends::candidates(data + block);
      }
      if (ends == 0) break;
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(ends));
      ends &= ends - 1;
      const char c = data[at];
      const std::string_view line = {data + start, std::min(at - start, maxLength)};
      if (c == '\r' || c == '\n') [[likely]] {
        start = at + 1;
        if (c == '\r') {
          if (start == end) {
            afterCr_ = true;
          } else if (data[start] == '\n') {
            // The LF's own bit is the next one; when the LF starts the next block, the CR was
            // this one's last candidate, and that block is taken without the LF.
            if (++start - block <= kBlock) {
              ends &= ends - 1;
            } else {
              block += kBlock;
              ends = lineends::candidates(data + block) & ~uint64_t{1};
            }
          }
        }
        if (!take(line)) return keepPlace();
      } else if (c == lineends::kEndOfFileMark) {
        // Nothing after it is read.
        eof_ = true;
        start_ = end_ = block_ = 0;
        ends_ = 0;
        if (at > start) take(line);
        return;
      }
      // Any other code below 27 is text.
    }
    keepPlace();
    std::string_view line;
    if (!nextAcrossReads(line)) return;
    if (!take(line)) return;
  }
}

inline bool LineReader::nextView(std::string_view& line) {
  bool got = false;
  line = {};
  eachLine([&](std::string_view taken) {
    line = taken;
    got = true;
    return false;
  });
  return got;
}

}  // namespace con
