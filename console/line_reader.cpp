// Lines of an open file: the reader both programs and kvlog-report take logs with.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/files.h"

namespace con {
namespace {

constexpr std::size_t kLineBufferSize = 64 * 1024;
constexpr char kEndOfFileMark = 26;

// The offset of the first CR, LF or code 26 among n bytes, or n. Logs are large and their
// lines short, so sixteen bytes are tested at a time where the processor allows.
std::size_t findLineEnd(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, mark));
    if (int bits = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(bits));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n' || p[i] == kEndOfFileMark) return i;
  }
  return n;
}

}  // namespace

LineReader::LineReader(FileSystem& fs, FileHandle file, std::size_t maxLength)
    : fs_(fs), file_(file), maxLength_(maxLength), buffer_(kLineBufferSize) {}

bool LineReader::fill() {
  start_ = end_ = 0;
  if (eof_) return false;
  std::size_t got = 0;
  int error = fs_.read(file_, buffer_.data(), buffer_.size(), &got);
  if (error || got == 0) {
    error_ = error;
    eof_ = true;
    return false;
  }
  end_ = got;
  return true;
}

bool LineReader::next(std::string& line) {
  line.clear();
  // A CR that ended the last line may have its LF at the start of the next buffer.
  if (afterCr_) {
    afterCr_ = false;
    if (start_ < end_ || fill()) {
      if (buffer_[start_] == '\n') ++start_;
    }
  }
  bool any = false;  // bytes of this line were seen in an earlier buffer
  for (;;) {
    if (start_ == end_ && !fill()) return any;
    const char* from = buffer_.data() + start_;
    std::size_t length = end_ - start_;
    std::size_t stop = findLineEnd(from, length);
    if (line.size() < maxLength_) line.append(from, std::min(stop, maxLength_ - line.size()));
    if (stop == length) {  // no line end in this buffer: the line goes on in the next
      any = true;
      start_ = end_;
      continue;
    }
    if (from[stop] == kEndOfFileMark) {
      // Code 26 ends the file: nothing after it is read.
      eof_ = true;
      start_ = end_ = 0;
      return any || stop > 0;
    }
    afterCr_ = from[stop] == '\r';
    start_ += stop + 1;
    return true;
  }
}

}  // namespace con
