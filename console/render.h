// The diff writer: the bytes that bring a terminal from what it shows to what the screen
// model shows. Pure: no I/O, the caller writes the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"

namespace con {

// How a cell looks on the terminal. The normal attribute is the terminal's own default colours.
struct Pen {
  int8_t fg = -1;  // -1: the terminal's default; 0-15 ANSI colours (8-15 bright)
  int8_t bg = -1;  // -1: the terminal's default; 0-7 ANSI colours
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct RenderStyle {
  bool utf8 = true;   // code page 437 as UTF-8; otherwise ASCII stand-ins
  bool color = true;  // false under NO_COLOR: bold, reverse and blink only
};

// The pen for a PC attribute, given the screen's normal attribute.
Pen penFor(uint8_t attr, uint8_t normalAttr, bool color);
// The SGR sequence that turns pen `from` into `to` (empty when equal), the shorter of an
// incremental change and a reset followed by the new pen.
std::string sgrChange(const Pen& from, const Pen& to);

// What the terminal shows, as far as the writer knows, in model coordinates.
struct TermView {
  enum class RowState : uint8_t {
    Known,    // the row's cells are what `rows` holds
    Unknown,  // on the terminal, contents unknown: erased before it is drawn
    Gone,     // not reachable (scrolled off, or belongs to other output): never drawn
  };
  std::array<Row, kScreenRows> rows{};
  std::array<RowState, kScreenRows> state{};
  int columns = kScreenColumns;  // terminal size
  int lines = kScreenRows;
  // Inline output: relative cursor moves only, and new lines are made by line feeds.
  bool relative = false;
  // Inline output: the lowest model row the terminal cursor has reached; rows below it do
  // not exist on the terminal yet. Full-screen: the last row.
  int lowest = kScreenRows - 1;
  int cursorX = 0, cursorY = 0;  // cursorX -1: after the last column, column unknown
  Pen pen;
  bool cursorVisible = true;
  uint64_t bells = 0;  // bells of the model already rung
};

// A terminal just cleared for full-screen use: every row blank in the default colours, the
// cursor at the top-left, the default pen.
TermView fullScreenView(int columns, int lines, uint8_t normalAttr);
// Inline output starting at the terminal's cursor on model row `row`: rows above it are not
// ours, the row itself is ours but unknown.
TermView inlineView(int columns, int lines, int row);

// Appends to `out` the bytes that make the terminal show `model`, and updates `view`.
// placeCursor: end with the terminal cursor on the model's cursor (when visible, or always).
void render(TermView& view, const Screen& model, const RenderStyle& style, std::string& out,
            bool placeCursor = true);

// Inline output: `row` left the top of the model by a scroll of the whole screen. Draws it
// where model row 0 stands on the terminal, then moves the view's rows up one.
void renderScrolledOut(TermView& view, const Row& row, uint8_t normalAttr, const RenderStyle& style,
                       std::string& out);

// Clears the whole terminal for full-screen use and gives the view of it.
void beginFullScreen(TermView& view, int columns, int lines, uint8_t normalAttr, std::string& out);
// Leaves the terminal for the shell at exit: the cursor shown, the default pen; full-screen,
// the cursor on the model's and the area below it cleared; inline, on a fresh line after the
// output (or on the cursor's own row while that is blank).
void placeForExit(TermView& view, const Screen& model, std::string& out);
// Leaves the terminal for the shell while the program is stopped: full-screen, on a fresh line
// below the 80 by 25 area; inline, as at exit.
void placeForSuspend(TermView& view, const Screen& model, std::string& out);

// Moves the terminal cursor to model cell (x, y) with the fewest bytes the view allows.
void moveTo(TermView& view, int x, int y, std::string& out);
// Changes the pen to `pen`.
void setPen(TermView& view, const Pen& pen, std::string& out);

}  // namespace con
