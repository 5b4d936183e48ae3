// The text screen model: 80 by 25 cells, a window, a cursor and an attribute. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace con {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Attribute byte: bits 0-2 foreground, bit 3 high intensity, bits 4-6 background, bit 7 blink.
constexpr uint8_t kIntensityBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kDefaultNormalAttribute = 0x07;  // light grey on black

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kDefaultNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Row = std::array<Cell, kScreenColumns>;

// Absolute window corners, 1-based and inclusive.
struct Rect {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Told of every row that scrolls out of the top of a window (the piped writer prints them).
class ScrollObserver {
 public:
  virtual ~ScrollObserver() = default;
  // `row` is the full 80-cell screen row as it was just before the scroll; `y` is 0-based.
  virtual void rowScrolledOut(const Row& row, int y) = 0;
  // The window is about to be cleared; the screen is still as it was.
  virtual void windowClearing(const class Screen&) {}
};

class Screen {
 public:
  explicit Screen(uint8_t normalAttribute = kDefaultNormalAttribute);

  // The console operations, with window-relative 1-based positions.
  void setWindow(int left, int top, int right, int bottom);
  void clearWindow();
  void moveCursor(int column, int row);
  int cursorColumn() const;
  int cursorRow() const;
  void setForeground(int c);
  void setBackground(int c);
  void brightOn();
  void normalAttr();
  void setAttribute(uint8_t attr);

  // Output at the cursor in the current attribute: 7 bell, 8 left, 10 down, 13 column 1;
  // every other code is a glyph. Wraps at the window's right edge, scrolls below its bottom.
  void put(uint8_t code);
  void write(std::string_view bytes);

  // Reading the model (absolute, 0-based).
  const Row& row(int y) const { return rows_[rowMap_[y]]; }
  const Cell& at(int x, int y) const { return row(y)[x]; }
  Rect window() const { return window_; }
  int cursorX() const { return cursorX_; }
  int cursorY() const { return cursorY_; }
  uint8_t attribute() const { return attr_; }
  uint8_t normalAttribute() const { return normalAttr_; }
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);

  // Changes since start: every mutation raises the version; clears and bells are counted.
  uint64_t version() const { return version_; }
  uint64_t clearCount() const { return clears_; }
  uint64_t bellCount() const { return bells_; }

  void setScrollObserver(ScrollObserver* observer) { observer_ = observer; }

  // Cell-by-cell equality (cells, cursor, attribute, window), ignoring counters and observer.
  bool sameContent(const Screen& other) const;

 private:
  Row& mutableRow(int y) { return rows_[rowMap_[y]]; }
  void scrollWindowUp();
  void lineFeed();  // down a row, or scroll at the window's bottom

  // Rows are reached through rowMap_ so that scrolling a full-width window moves indices only.
  std::array<Row, kScreenRows> rows_;
  std::array<uint8_t, kScreenRows> rowMap_;
  Rect window_;
  int cursorX_ = 0, cursorY_ = 0;
  uint8_t attr_;
  uint8_t normalAttr_;
  bool cursorVisible_ = true;
  uint64_t version_ = 0, clears_ = 0, bells_ = 0;
  ScrollObserver* observer_ = nullptr;
};

}  // namespace con
