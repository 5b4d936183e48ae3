// A small terminal of the xterm kind, as far as the diff writer uses one: glyphs, cursor
// moves, erases, colours, the cursor's visibility and the bell, with xterm's deferred wrap,
// background-colour erase and a scrollback, so that inline output can be checked too. Bytes
// that a terminal must never be sent are noted as faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/render.h"

namespace con::testing {

struct TerminalEmulator {
  struct Cell {
    char bytes[4] = {' '};  // the glyph's UTF-8
    uint8_t size = 1;
    Pen pen;
    std::string_view glyph() const { return {bytes, size}; }
    friend bool operator==(const Cell& a, const Cell& b) {
      return a.glyph() == b.glyph() && a.pen == b.pen;
    }
  };

  // The cursor starts on line startLine of the visible lines.
  TerminalEmulator(int columns, int lines, int startLine = 0);

  void feed(std::string_view bytes);
  // A cell of `line`, counted in the whole buffer (the visible lines start at `top`); blank
  // beyond it.
  const Cell& at(int x, int line) const;

  int columns, lines;
  std::vector<std::vector<Cell>> buffer;  // every line, scrollback included
  int top = 0;                            // first visible line
  int cx = 0, cy = 0;                     // cy is a line of `buffer`
  bool wrapPending = false;
  Pen pen;
  bool cursorVisible = true;
  uint64_t bells = 0;
  // An erase with any pen but the default one is a fault (full-screen output never does it).
  bool erasesInDefaultPen = false;
  std::vector<std::string> faults;

 private:
  void lineFeed();
  void erase(int line, int from);
  void csi(std::string_view params, char final);
  void sgr(int code);
  void print(std::string_view glyph);
};

}  // namespace con::testing
