/*
 * Turns the difference between a TermView, the record of what the terminal shows, and a Screen
 * into escape sequences appended to a string. render() takes the rows from top to bottom through a
 * Writer, which skips equal cells and picks short encodings for pen changes and cursor moves.
 * Drawing updates the view along with the bytes, so the view holds only if those bytes reach the
 * terminal in order. In inline use renderScrolledOut() keeps the view in step with a scrolled
 * model; placeForExit() and placeForSuspend() hand the terminal back.
 */
#include "console/render.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"

namespace con {

namespace {

// PC colour numbers (blue is 1, red 4) to ANSI colour numbers (red is 1, blue 4).
static const int8_t kPcToAnsi[8] = {
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown (yellow)
    7,  // light grey (white)
};

// Gaps of unchanged cells up to this width may be rewritten instead of jumped over.
constexpr int kMaxBridge = 8;
// A row tail (or screen bottom) that turns blank is erased when more cells than this change.
constexpr int kEraseThreshold = 3;

Cell blankCell(uint8_t normalAttr) {
  return Cell{' ', normalAttr};
}

void appendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// A count of 1 is the default of these sequences and is left out: csi(1, 'C') gives ESC [ C.
std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) appendNumber(s, n);
  s += final;
  return s;
}

std::string horizontal(int from, int to) {
  if (to == from) return {};
  if (to < from) {
    const int n = from - to;
    std::string cub = csi(n, 'D');
    // Four columns left take four backspaces, as long as ESC [ 4 D; five take ESC [ 5 D, one byte
    // shorter.
    if (n <= static_cast<int>(cub.size())) return std::string(n, '\b');
    return cub;
  }
  return csi(to - from, 'C');
}

// Only a background or reverse can show on an empty line, so bold, blink and the foreground do not
// matter here.
bool penSafeForNewLines(const Pen& pen) {
  return pen.bg == -1 && !pen.reverse;
}

}  // namespace

// With normal attribute 7 on 0, the swapped pair 0 on 7 becomes reverse, while foreground 6 with
// the intensity bit on background 1 becomes fg 3 + 8 = 11 and bg 4.
Pen penFor(uint8_t attr, uint8_t normalAttr, bool color) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  const int normalFg = normalAttr & 7, normalBg = (normalAttr >> 4) & 7;
  Pen pen;
  pen.blink = (attr & kBlinkBit) != 0;
  const bool bright = (attr & kIntensityBit) != 0;
  // Without colour a changed background shows as reverse, and a changed foreground colour is not
  // shown at all.
  if (!color) {
    pen.bold = bright;
    pen.reverse = bg != normalBg;
  } else if (fg == normalFg && bg == normalBg) {
    pen.bold = bright;
  } else if (fg == normalBg && bg == normalFg) {
    pen.reverse = true;
    pen.bold = bright;
  } else {
    pen.fg = static_cast<int8_t>(kPcToAnsi[fg] + (bright ? 8 : 0));
    pen.bg = kPcToAnsi[bg];
  }
  return pen;
}

// From bold to plain fg 1 the step is ESC [ 22;31 m and the reset ESC [ 0;31 m, so the reset wins
// by a byte. A tie goes to the step.
std::string sgrChange(const Pen& from, const Pen& to) {
  if (from == to) return {};
  auto fgCode = [](int fg) { return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8; };
  auto bgCode = [](int bg) { return bg < 0 ? 49 : 40 + bg; };
  std::vector<int> step;
  if (from.bold != to.bold) step.push_back(to.bold ? 1 : 22);
  if (from.blink != to.blink) step.push_back(to.blink ? 5 : 25);
  if (from.reverse != to.reverse) step.push_back(to.reverse ? 7 : 27);
  if (from.fg != to.fg) step.push_back(fgCode(to.fg));
  if (from.bg != to.bg) step.push_back(bgCode(to.bg));
  std::vector<int> reset;
  // For the default pen the list stays empty, and the resulting ESC [ m is itself a reset.
  if (to != Pen{}) reset.push_back(0);
  if (to.bold) reset.push_back(1);
  if (to.blink) reset.push_back(5);
  if (to.reverse) reset.push_back(7);
  if (to.fg >= 0) reset.push_back(fgCode(to.fg));
  if (to.bg >= 0) reset.push_back(bgCode(to.bg));
  auto sequence = [](const std::vector<int>& params) {
    std::string s = "\x1b[";
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i) s += ';';
      appendNumber(s, params[i]);
    }
    return s + 'm';
  };
  std::string a = sequence(step), b = sequence(reset);
  return a.size() <= b.size() ? a : b;
}

TermView fullScreenView(int columns, int lines, uint8_t normalAttr) {
  TermView view;
  for (auto& row : view.rows) row.fill(blankCell(normalAttr));
  // Known rows are compared at once with no erase before them, so the terminal must really be
  // blank when this view comes into use.
  view.state.fill(TermView::RowState::Known);
  view.columns = columns;
  view.lines = lines;
  view.relative = false;
  view.lowest = kScreenRows - 1;
  return view;
}

TermView inlineView(int columns, int lines, int row) {
  TermView view;
  view.columns = columns;
  view.lines = lines;
  view.relative = true;
  for (int y = 0; y < kScreenRows; ++y)
    view.state[y] = y < row ? TermView::RowState::Gone : TermView::RowState::Unknown;
  // No line below the starting row is counted on, so the first move further down is made with line
  // feeds.
  view.lowest = row;
  // The terminal's cursor must stand in column 0 here, as later moves are measured from it.
  view.cursorX = 0;
  view.cursorY = row;
  return view;
}

void setPen(TermView& view, const Pen& pen, std::string& out) {
  out += sgrChange(view.pen, pen);
  view.pen = pen;
}

namespace {

// Terminal positions count from 1 and missing numbers mean 1: (0, 0) gives ESC [ H, (0, 4) gives
// ESC [ 5 H and (9, 0) gives ESC [ 1;10 H.
std::string absoluteMove(int x, int y) {
  std::string s = "\x1b[";
  if (y != 0 || x != 0) appendNumber(s, y + 1);
  if (x != 0) {
    s += ';';
    appendNumber(s, x + 1);
  }
  return s + 'H';
}

// The shortest way from row `from` to row `to` (same column).
std::string vertical(const TermView& view, int from, int to) {
  if (to == from) return {};
  if (to < from) return csi(from - to, 'A');
  const int n = to - from;
  // A line feed is taken to keep the column, so the terminal must not be in a mode that adds a
  // carriage return to it.
  std::string feeds(n, '\n');
  if (view.relative && to > view.lowest) {
    // Rows below the lowest one reached exist only once line feeds have made them.
    const int existing = view.lowest - from;
    if (existing <= 0) return feeds;
    // Cursor down stops at the bottom edge without scrolling, so it covers only the existing rows.
    // From row 0 to 12 with lowest 10, ESC [ 10 B and two feeds take 7 bytes against 12 feeds.
    std::string viaDown = csi(existing, 'B') + std::string(to - view.lowest, '\n');
    return viaDown.size() < feeds.size() ? viaDown : feeds;
  }
  std::string down = csi(n, 'B');
  return down.size() < feeds.size() ? down : feeds;
}

// The shortest byte sequence that takes the cursor to (x, y), from anywhere else.
std::string cursorPath(const TermView& view, int x, int y) {
  std::string best;
  bool found = false;
  auto consider = [&](std::string s) {
    if (!found || s.size() < best.size()) {
      best = std::move(s);
      found = true;
    }
  };
  // Inline output does not know which terminal line model row 0 is on, so absolute positions are
  // for full-screen views only.
  if (!view.relative) consider(absoluteMove(x, y));
  const std::string down = vertical(view, view.cursorY, y);
  // The carriage return makes the column known, so this path works even when cursorX is -1.
  consider("\r" + down + horizontal(0, x));
  if (view.cursorX >= 0) consider(down + horizontal(view.cursorX, x));
  return best;
}

}  // namespace

void moveTo(TermView& view, int x, int y, std::string& out) {
  if (view.cursorX == x && view.cursorY == y) return;
  if (view.relative && y > view.lowest && !penSafeForNewLines(view.pen))
    setPen(view, Pen{}, out);  // a line feed that scrolls fills the new line with the pen
  out += cursorPath(view, x, y);
  view.cursorX = x;
  view.cursorY = y;
  if (view.relative) view.lowest = std::max(view.lowest, y);
}

namespace {

// Holds references to the view, the style and the output, which must outlive it; what it draws is
// recorded in that view.
class Writer {
 public:
  Writer(TermView& view, uint8_t normalAttr, const RenderStyle& style, std::string& out)
      : view_(view), normal_(normalAttr), style_(style), out_(out) {}

  int width() const { return std::min(kScreenColumns, view_.columns); }

  // Row y (0 to 24) can be drawn on the terminal.
  bool reachable(int y) const {
    // Inline, rows too far above the lowest one have scrolled off: with 24 lines and lowest 24,
    // row 0 is out of reach, since 24 is more than 23.
    if (view_.state[y] == TermView::RowState::Gone) return false;
    if (view_.relative) return view_.lowest - y <= view_.lines - 1;
    return y < view_.lines;
  }

  void erase(const char* sequence) {
    // Many terminals fill erased cells with the current background, so the default pen has to be
    // set first.
    setPen(view_, Pen{}, out_);
    out_ += sequence;
  }

  // An unknown row becomes a known blank one.
  void makeKnown(int y) {
    if (view_.state[y] != TermView::RowState::Unknown) return;
    moveTo(view_, 0, y, out_);
    erase("\x1b[K");
    view_.rows[y].fill(blankCell(normal_));
    view_.state[y] = TermView::RowState::Known;
  }

  // Expects the cursor on the cell's place already, and leaves it to the caller to record the cell
  // in the view.
  void put(const Cell& cell) {
    setPen(view_, penFor(cell.attr, normal_, style_.color), out_);
    out_ += glyph(cell.ch, style_.utf8);
    ++view_.cursorX;
    if (view_.cursorX >= view_.columns) view_.cursorX = -1;  // the terminal's wrap is pending
  }

  // Gets the cursor to (x, y) on a row being drawn, rewriting a short run of unchanged cells
  // when that is cheaper than a move.
  void reach(int x, int y) {
    if (view_.cursorY == y && view_.cursorX == x) return;
    const Row& shown = view_.rows[y];
    if (view_.cursorY == y && view_.cursorX >= 0 && view_.cursorX < x &&
        x - view_.cursorX <= kMaxBridge) {
      std::string bridge;
      bool samePen = true;
      for (int c = view_.cursorX; c < x && samePen; ++c) {
        samePen = penFor(shown[c].attr, normal_, style_.color) == view_.pen;
        bridge += glyph(shown[c].ch, style_.utf8);
      }
      // Bytes are compared, not cells, because a UTF-8 glyph can take several. A jump of four
      // columns costs four bytes, so four ASCII cells are rewritten and five are jumped over.
      if (samePen && bridge.size() <= cursorPath(view_, x, y).size()) {
        out_ += bridge;
        view_.cursorX = x;
        return;
      }
    }
    moveTo(view_, x, y, out_);
  }

  void drawRow(int y, const Row& target) {
    makeKnown(y);
    Row& shown = view_.rows[y];
    const int w = width();
    const Cell blank = blankCell(normal_);
    // If the target has text in columns 0 to 9, tail is 10. Should the terminal still show 20
    // characters after that, changedInTail is 20 and one erase replaces 20 blanks.
    int tail = w;
    while (tail > 0 && target[tail - 1] == blank) --tail;
    int changedInTail = 0;
    for (int x = tail; x < w; ++x) changedInTail += shown[x] != target[x];
    const bool eraseTail = changedInTail > kEraseThreshold;
    const int end = eraseTail ? tail : w;
    for (int x = 0; x < end; ++x) {
      if (shown[x] == target[x]) continue;
      reach(x, y);
      put(target[x]);
      shown[x] = target[x];
    }
    if (eraseTail) {
      // A tail worth erasing has at least four changed cells, so tail is less than w and this move
      // stays on the terminal.
      moveTo(view_, tail, y, out_);
      erase("\x1b[K");
      for (int x = tail; x < kScreenColumns; ++x) shown[x] = blank;
    }
  }

  // Full-screen: the first row from which the model is blank to the bottom, if erasing the
  // terminal from there beats drawing blanks over what it shows.
  int eraseFrom(const Screen& model) const {
    // kScreenRows means no erase: it leaves the row loop in render() unrestricted and makes
    // eraseBelow() return at once.
    if (view_.relative) return kScreenRows;
    const Cell blank = blankCell(normal_);
    int from = kScreenRows;
    while (from > 0) {
      const Row& r = model.row(from - 1);
      if (!std::all_of(r.begin(), r.end(), [&](const Cell& c) { return c == blank; })) break;
      --from;
    }
    int changed = 0;
    // Only cells that fit on the terminal count. If from is not less than its line count, changed
    // stays 0 and eraseBelow() is not sent to a row the terminal lacks.
    for (int y = from; y < std::min(kScreenRows, view_.lines); ++y)
      for (int x = 0; x < width(); ++x) changed += view_.rows[y][x] != blank;
    return changed > kEraseThreshold ? from : kScreenRows;
  }

  void eraseBelow(int from) {
    if (from >= kScreenRows) return;
    moveTo(view_, 0, from, out_);
    erase("\x1b[J");
    for (int y = from; y < kScreenRows; ++y) {
      view_.rows[y].fill(blankCell(normal_));
      view_.state[y] = TermView::RowState::Known;
    }
  }

 private:
  TermView& view_;
  uint8_t normal_;
  const RenderStyle& style_;
  std::string& out_;
};

// A space in another attribute is not blank, as its background may show.
bool rowBlank(const Row& row, uint8_t normalAttr) {
  const Cell blank = blankCell(normalAttr);
  return std::all_of(row.begin(), row.end(), [&](const Cell& c) { return c == blank; });
}

}  // namespace

void render(TermView& view, const Screen& model, const RenderStyle& style, std::string& out,
            bool placeCursor) {
  const uint8_t normal = model.normalAttribute();
  Writer writer(view, normal, style, out);
  // The cursor is hidden before any drawing and shown again only after it has been placed, so it
  // is not seen running over the rows.
  if (view.cursorVisible && !model.cursorVisible()) {
    out += "\x1b[?25l";
    view.cursorVisible = false;
  }
  int last = kScreenRows - 1;
  if (view.relative) {
    // Inline: only rows up to the cursor or the last written one take lines on the terminal.
    // Rows the terminal already shows are kept in step too.
    last = model.cursorY();
    for (int y = kScreenRows - 1; y > last; --y)
      if (!rowBlank(model.row(y), normal) ||
          (view.state[y] == TermView::RowState::Known && !rowBlank(view.rows[y], normal))) {
        last = y;
        break;
      }
  }
  // Decided before the loop, because rows from here on are left out of it and cleared with one
  // sequence.
  const int eraseFrom = writer.eraseFrom(model);
  for (int y = 0; y <= last && y < eraseFrom; ++y)
    if (writer.reachable(y)) writer.drawRow(y, model.row(y));
  writer.eraseBelow(eraseFrom);
  // Several new bells ring once: going from 2 to 5 sends a single BEL.
  if (model.bellCount() > view.bells) {
    out += '\a';
    view.bells = model.bellCount();
  }
  // The cursor's row has been drawn or erased by now, so reach() may rewrite its cells from the
  // view.
  if (placeCursor && model.cursorVisible() && writer.reachable(model.cursorY()))
    writer.reach(std::min(model.cursorX(), view.columns - 1), model.cursorY());
  if (!view.cursorVisible && model.cursorVisible()) {
    out += "\x1b[?25h";
    view.cursorVisible = true;
  }
}

void renderScrolledOut(TermView& view, const Row& row, uint8_t normalAttr, const RenderStyle& style,
                       std::string& out) {
  Writer writer(view, normalAttr, style, out);
  if (writer.reachable(0)) {
    writer.makeKnown(0);
    writer.drawRow(0, row);
  }
  // Nothing is sent for this shift: the row just drawn keeps its line on the terminal, and old row
  // 1 is now called row 0.
  for (int y = 0; y + 1 < kScreenRows; ++y) {
    view.rows[y] = view.rows[y + 1];
    view.state[y] = view.state[y + 1];
  }
  view.state[kScreenRows - 1] = TermView::RowState::Unknown;
  // Both may become -1. Row 0 is then one line feed away, which makes a new line for it.
  view.cursorY -= 1;
  view.lowest -= 1;
}

void beginFullScreen(TermView& view, int columns, int lines, uint8_t normalAttr, std::string& out) {
  // The new view starts with a visible cursor and no bells rung; without these two values a hidden
  // cursor would stay hidden and old bells would ring again.
  const bool cursorVisible = view.cursorVisible;
  const uint64_t bells = view.bells;
  setPen(view, Pen{}, out);
  out += "\x1b[H\x1b[2J";
  view = fullScreenView(columns, lines, normalAttr);
  view.cursorVisible = cursorVisible;
  view.bells = bells;
}

namespace {

void showCursor(TermView& view, std::string& out) {
  if (!view.cursorVisible) out += "\x1b[?25h";
  view.cursorVisible = true;
}

// Inline: the cursor's own row while it is blank and nothing is below it, else a fresh line
// below the last row that holds something.
void placeInline(TermView& view, const Screen& model, std::string& out) {
  const uint8_t normal = model.normalAttribute();
  int lastContent = -1;
  for (int y = 0; y < kScreenRows; ++y)
    if (view.state[y] == TermView::RowState::Known && !rowBlank(view.rows[y], normal))
      lastContent = y;
  const int cursorY = model.cursorY();
  if (lastContent < cursorY && view.state[cursorY] != TermView::RowState::Gone &&
      view.lowest - cursorY <= view.lines - 1) {
    moveTo(view, 0, cursorY, out);
  } else if (lastContent >= 0) {
    setPen(view, Pen{}, out);
    // Worked out before moveTo(), which raises lowest. A Known row below lastContent is blank by
    // the search above, so it needs no erase.
    const bool known = lastContent + 1 < kScreenRows && lastContent + 1 <= view.lowest &&
                       view.state[lastContent + 1] == TermView::RowState::Known;
    // With content on row 24 this goes to row 25, one past the model, which is a position only and
    // indexes no array.
    moveTo(view, 0, lastContent + 1, out);
    if (!known) out += "\x1b[K";  // a line of the terminal's that may hold something
  }
  setPen(view, Pen{}, out);
}

}  // namespace

void placeForExit(TermView& view, const Screen& model, std::string& out) {
  if (view.relative) {
    placeInline(view, model, out);
  } else {
    // A terminal smaller than the model may lack the cursor's cell, so the place is held to its
    // last line and column.
    const int y = std::min(model.cursorY(), view.lines - 1);
    moveTo(view, std::min(model.cursorX(), view.columns - 1), y, out);
    setPen(view, Pen{}, out);
    out += "\x1b[J";
    for (int r = y + 1; r < kScreenRows; ++r) view.rows[r].fill(blankCell(model.normalAttribute()));
  }
  showCursor(view, out);
}

void placeForSuspend(TermView& view, const Screen& model, std::string& out) {
  if (view.relative) {
    placeInline(view, model, out);
  } else {
    setPen(view, Pen{}, out);
    // Starts from the last model row the terminal can show, so that the line feed leaves the
    // picture above the shell's output.
    moveTo(view, 0, std::min(kScreenRows, view.lines) - 1, out);
    out += "\r\n";
    view.cursorX = 0;
  }
  showCursor(view, out);
}

}  // namespace con
