#include "console/piped_output.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/cp437.h"

namespace con {
namespace {

// Cells that show as a blank (code 0 draws as one).
bool blank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

int rowEnd(const Row& row) {
  int end = kScreenColumns;
#if defined(__SSE2__)
  // Eight cells at a time from the right while all of them show as blanks.
  const __m128i chars = _mm_set1_epi16(0x00FF);
  const __m128i space = _mm_set1_epi16(' ');
  static_assert(kScreenColumns % 8 == 0);
  for (; end > 0; end -= 8) {
    const __m128i v =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&row[end - 8])), chars);
    const __m128i blanks =
        _mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, _mm_setzero_si128()));
    if (_mm_movemask_epi8(blanks) != 0xFFFF) break;
  }
#endif
  while (end > 0 && blank(row[end - 1].ch)) --end;
  return end;
}

}  // namespace

PipedOutput::PipedOutput(Sink sink) : sink_(std::move(sink)) {}

void PipedOutput::start(Screen& screen) {
  screen.setScrollObserver(this);
}

void PipedOutput::rowScrolledOut(const Row& row, int y) {
  // A committed row that scrolls out has been written already.
  if (y == 0 && committed_ > 0) {
    --committed_;
    return;
  }
  appendRow(row);
}

void PipedOutput::appendRow(const Row& row) {
  if (used_ + kMaxRowBytes > kBufferSize) writeOut();
  const auto& table = utf8Glyphs();
  char* out = buffer_.data() + used_;
  const int end = rowEnd(row);
  int x = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time while their characters are ASCII from the blank to "~", each its
  // own UTF-8: (code - 160) as a signed byte lies below -33 for those alone. The row holds
  // five such blocks, so the last one, cut at the row's end, is read whole.
  static_assert(kScreenColumns % 16 == 0);
  const __m128i chars = _mm_set1_epi16(0x00FF);
  const __m128i offset = _mm_set1_epi8(static_cast<char>(160));
  const __m128i limit = _mm_set1_epi8(-33);
  for (; x < end; x += 16) {
    const auto* cells = reinterpret_cast<const __m128i*>(&row[x]);
    const __m128i codes = _mm_packus_epi16(_mm_and_si128(_mm_loadu_si128(cells), chars),
                                           _mm_and_si128(_mm_loadu_si128(cells + 1), chars));
    const __m128i ascii = _mm_cmpgt_epi8(limit, _mm_sub_epi8(codes, offset));
    const int n = std::min(16, end - x);
    const int wanted = (1 << n) - 1;
    if ((_mm_movemask_epi8(ascii) & wanted) != wanted) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);
    out += n;
  }
#endif
  for (; x < end; ++x) {
    const uint8_t ch = row[x].ch;
    if (ch > 32 && ch < 127) {  // ASCII is its own UTF-8
      *out++ = static_cast<char>(ch);
    } else {
      const Glyph& g = table[ch];
      std::memcpy(out, g.bytes, 4);
      out += g.size;
    }
  }
  *out++ = '\n';
  used_ = static_cast<std::size_t>(out - buffer_.data());
}

void PipedOutput::appendText(const char* text, std::size_t size) {
  if (used_ + size > kBufferSize) writeOut();
  std::memcpy(buffer_.data() + used_, text, size);
  used_ += size;
}

void PipedOutput::snapshot(const Screen& screen, bool atEnd) {
  int rows = kScreenRows;
  if (atEnd)
    while (rows > 0 && rowEnd(screen.row(rows - 1)) == 0) --rows;
  for (int y = 0; y < rows; ++y) appendRow(screen.row(y));
  if (!atEnd) appendText("\f\n", 2);
  for (int y = 0; y < kScreenRows; ++y)
    for (int x = 0; x < kScreenColumns; ++x) shown_[y][x] = screen.at(x, y).ch;
  haveShown_ = true;
  shownVersion_ = screen.version();
}

int PipedOutput::flush(const Screen& screen, FlushReason why) {
  if (why == FlushReason::Commit && screen.clearCount() == 0) {
    for (; committed_ < screen.cursorY(); ++committed_) appendRow(screen.row(committed_));
  }
  if ((why == FlushReason::KeyWait || why == FlushReason::LineInput) && screen.clearCount() > 0) {
    bool changed = !haveShown_;
    if (!changed && screen.version() != shownVersion_)
      for (int y = 0; y < kScreenRows && !changed; ++y)
        for (int x = 0; x < kScreenColumns && !changed; ++x)
          changed = shown_[y][x] != screen.at(x, y).ch;
    if (changed) snapshot(screen, false);
  }
  writeOut();
  return takeFailure();
}

// Rows up to the cursor's, that one only when it holds something; and never drop text that
// stands below the cursor.
void PipedOutput::finalRows(const Screen& screen) {
  int last = screen.cursorY();
  if (rowEnd(screen.row(last)) == 0) --last;
  for (int y = kScreenRows - 1; y > last; --y)
    if (rowEnd(screen.row(y)) > 0) last = y;
  for (int y = committed_; y <= last; ++y) appendRow(screen.row(y));
  committed_ = 0;
}

void PipedOutput::windowClearing(const Screen& screen) {
  if (screen.clearCount() == 0) finalRows(screen);
}

int PipedOutput::finish(const Screen& screen) {
  if (screen.clearCount() > 0)
    snapshot(screen, true);
  else
    finalRows(screen);
  writeOut();
  return takeFailure();
}

void PipedOutput::writeOut() {
  const std::size_t size = used_;
  used_ = 0;
  if (failed_ || size == 0) return;
  if (const int error = sink_(buffer_.data(), size)) {
    failed_ = true;  // nothing more is written, the error stop included
    failure_ = error;
  }
}
}  // namespace con
