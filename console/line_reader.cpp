// Lines of an open file: the reader both programs and kvlog-report take logs with.
#include <algorithm>
#include <cstring>
#include <utility>

#include "console/files.h"

namespace con {
namespace {

constexpr std::size_t kLineBufferSize = 64 * 1024;
using lineends::kEndOfFileMark;

// The offset of the first CR, LF or code 26 among n bytes, or n.
std::size_t findLineEnd(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n' || p[i] == kEndOfFileMark) return i;
  }
  return n;
}

}  // namespace

LineReader::LineReader(FileSystem& fs, FileHandle file, std::size_t maxLength)
    : fs_(fs), file_(file), maxLength_(maxLength), buffer_(kLineBufferSize + kBlock) {}

bool LineReader::fill() {
  start_ = end_ = 0;
  if (eof_) return false;
  std::size_t got = 0;
  int error = fs_.read(file_, buffer_.data(), kLineBufferSize, &got);
  if (error || got == 0) {
    error_ = error;
    eof_ = true;
    return false;
  }
  end_ = got;
  std::memset(buffer_.data() + got, ' ', kBlock);
  return true;
}

// Behind the read's end lie blanks (see fill), so that the block needs no cutting there; the
// bytes before start_ belong to lines already taken.
void LineReader::findBlockOfStart() {
  block_ = start_ & ~(kBlock - 1);
  ends_ = 0;
  if (start_ < end_)
    ends_ = lineends::candidates(buffer_.data() + block_) & (~uint64_t{0} << (start_ - block_));
}

bool LineReader::next(std::string& line) {
  std::string_view view;
  const bool got = nextView(view);
  line.assign(view);
  return got;
}

// Only the first line of each read comes here, so it may go a byte at a time.
bool LineReader::nextAcrossReads(std::string_view& line) {
  carry_.clear();
  const auto keep = [&](const char* from, std::size_t n) {
    if (carry_.size() < maxLength_) carry_.append(from, std::min(n, maxLength_ - carry_.size()));
  };
  bool any = start_ < end_;  // bytes of this line were seen in an earlier buffer
  keep(buffer_.data() + start_, end_ - start_);
  for (;;) {
    if (!fill()) {
      block_ = 0;
      ends_ = 0;
      line = carry_;
      return any;
    }
    // A CR that ended the last line may have its LF at the start of this buffer.
    if (std::exchange(afterCr_, false) && buffer_[0] == '\n') start_ = 1;
    const char* from = buffer_.data() + start_;
    const std::size_t length = end_ - start_;
    const std::size_t stop = findLineEnd(from, length);
    if (stop == length) {  // no line end in this buffer either
      keep(from, length);
      any = any || length > 0;
      continue;
    }
    if (!any) {
      line = {from, std::min(stop, maxLength_)};
    } else {
      keep(from, stop);
      line = carry_;
    }
    if (from[stop] == kEndOfFileMark) {
      eof_ = true;
      start_ = end_ = block_ = 0;
      ends_ = 0;
      return any || stop > 0;
    }
    start_ += stop + 1;
    if (from[stop] == '\r') {
      if (start_ == end_) {
        afterCr_ = true;
      } else if (buffer_[start_] == '\n') {
        ++start_;
      }
    }
    findBlockOfStart();
    return true;
  }
}

}  // namespace con
