#include "console/screen.h"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace con {

// A cell is its character, then its attribute: sixteen glyphs and the attribute interleaved
// are sixteen cells.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);

namespace {
// Cells from..to - 1 of a row set to `blank`; sixteen bytes at a time where SSE2 is there,
// since a whole row is blanked at every scroll.
void blankCells(Row& row, int from, int to, Cell blank) {
  int x = from;
#if defined(__SSE2__)
  const __m128i cells = _mm_set1_epi16(static_cast<short>(blank.ch | blank.attr << 8));
  for (; x + 8 <= to; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(&row[x]), cells);
#endif
  for (; x < to; ++x) row[x] = blank;
}
}  // namespace

Screen::Screen(uint8_t normalAttribute)
    : attr_(normalAttribute & static_cast<uint8_t>(~kBlinkBit)), normalAttr_(attr_) {
  for (int y = 0; y < kScreenRows; ++y) {
    rowMap_[y] = static_cast<uint8_t>(y);
    rows_[y].fill(Cell{' ', normalAttr_});
  }
}

void Screen::setWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kScreenColumns || top < 1 || top > bottom ||
      bottom > kScreenRows)
    return;
  window_ = Rect{left, top, right, bottom};
  cursorX_ = left - 1;
  cursorY_ = top - 1;
  ++version_;
}

void Screen::clearWindow() {
  if (observer_) observer_->windowClearing(*this);
  const Cell blank{' ', attr_};
  for (int y = window_.top - 1; y < window_.bottom; ++y) {
    blankCells(mutableRow(y), window_.left - 1, window_.right, blank);
  }
  cursorX_ = window_.left - 1;
  cursorY_ = window_.top - 1;
  ++clears_;
  ++version_;
}

void Screen::moveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > window_.right - window_.left + 1 ||
      row > window_.bottom - window_.top + 1)
    return;
  cursorX_ = window_.left - 2 + column;
  cursorY_ = window_.top - 2 + row;
  ++version_;
}

int Screen::cursorColumn() const {
  return cursorX_ - window_.left + 2;
}
int Screen::cursorRow() const {
  return cursorY_ - window_.top + 2;
}

void Screen::setForeground(int c) {
  uint8_t value = static_cast<uint8_t>(c);
  if (value & 0xF0) value = static_cast<uint8_t>((value & 0x0F) | kBlinkBit);
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | value);
}

void Screen::setBackground(int c) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((c & 7) << 4));
}

void Screen::brightOn() {
  attr_ |= kIntensityBit;
}
void Screen::normalAttr() {
  attr_ = normalAttr_;
}
void Screen::setAttribute(uint8_t attr) {
  attr_ = attr;
}

void Screen::setCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  ++version_;
}

void Screen::scrollWindowUp() {
  const int top = window_.top - 1, bottom = window_.bottom - 1;
  if (observer_) observer_->rowScrolledOut(row(top), top);
  const Cell blank{' ', attr_};
  if (window_.left == 1 && window_.right == kScreenColumns) {
    // Full-width window: rotate the row indices and blank the row that comes in.
    const uint8_t out = rowMap_[top];
    for (int y = top; y < bottom; ++y) rowMap_[y] = rowMap_[y + 1];
    rowMap_[bottom] = out;
    blankCells(rows_[out], 0, kScreenColumns, blank);
  } else {
    for (int y = top; y < bottom; ++y) {
      const Row& below = row(y + 1);
      Row& r = mutableRow(y);
      for (int x = window_.left - 1; x < window_.right; ++x) r[x] = below[x];
    }
    blankCells(mutableRow(bottom), window_.left - 1, window_.right, blank);
  }
}

namespace {
// The codes that act instead of showing: bell, backspace, line feed, carriage return.
constexpr uint32_t kActingCodes = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13);
bool acts(uint8_t code) {
  return code < 14 && ((kActingCodes >> code) & 1u);
}
}  // namespace

void Screen::lineFeed() {
  if (cursorY_ < window_.bottom - 1)
    ++cursorY_;
  else
    scrollWindowUp();
}

void Screen::put(uint8_t code) {
  ++version_;
  switch (code) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cursorX_ > window_.left - 1) --cursorX_;
      return;
    case 13:
      cursorX_ = window_.left - 1;
      return;
    case 10:
      lineFeed();
      return;
    default:
      mutableRow(cursorY_)[cursorX_] = Cell{code, attr_};
      if (++cursorX_ >= window_.right) {
        cursorX_ = window_.left - 1;
        lineFeed();
      }
  }
}

// As put() for every byte, with the glyphs of one window row stored in one loop.
void Screen::write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    if (acts(*p)) {
      put(*p++);
      continue;
    }
    Row& r = mutableRow(cursorY_);
#if defined(__SSE2__)
    // Sixteen at a time while none of them is a code up to 13, among which are those that act
    // (a byte minus 13, held at zero, is zero for those alone).
    const __m128i attr = _mm_set1_epi8(static_cast<char>(attr_));
    const __m128i thirteen = _mm_set1_epi8(13);
    while (end - p >= 16 && window_.right - cursorX_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, thirteen), _mm_setzero_si128())) != 0)
        break;
      auto* cells = reinterpret_cast<__m128i*>(&r[cursorX_]);
      _mm_storeu_si128(cells, _mm_unpacklo_epi8(v, attr));
      _mm_storeu_si128(cells + 1, _mm_unpackhi_epi8(v, attr));
      p += 16;
      cursorX_ += 16;
    }
    // And eight.
    if (end - p >= 8 && window_.right - cursorX_ >= 8) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, thirteen), _mm_setzero_si128())) &
           0xFF) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&r[cursorX_]), _mm_unpacklo_epi8(v, attr));
        p += 8;
        cursorX_ += 8;
      }
    }
#endif
    // The column in a register: a cell's store could be to any byte, this object's too.
    int x = cursorX_;
    while (p < end && x < window_.right && !acts(*p)) r[x++] = Cell{*p++, attr_};
    cursorX_ = x;
    if (cursorX_ >= window_.right) {
      cursorX_ = window_.left - 1;
      lineFeed();
    }
  }
  ++version_;
}

bool Screen::sameContent(const Screen& other) const {
  for (int y = 0; y < kScreenRows; ++y)
    if (row(y) != other.row(y)) return false;
  return window_ == other.window_ && cursorX_ == other.cursorX_ && cursorY_ == other.cursorY_ &&
         attr_ == other.attr_ && cursorVisible_ == other.cursorVisible_;
}

}  // namespace con
