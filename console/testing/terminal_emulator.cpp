/*
 * Plays a stream of bytes onto a grid of cells and notes as faults what it does not accept. feed
 * splits the stream into glyphs, control bytes and CSI sequences; print puts a glyph at the
 * cursor, while csi moves the cursor, erases, or passes colour codes to sgr. They share the
 * cursor, the pen, the pending wrap and top, which grows as lines scroll out of view. feed keeps
 * no partial input, so a sequence or glyph must lie whole within one call.
 */
#include "console/testing/terminal_emulator.h"

#include <algorithm>
#include <cstddef>

namespace con::testing {

TerminalEmulator::TerminalEmulator(int columns_, int lines_, int startLine)
    : columns(columns_), lines(lines_), buffer(lines_, std::vector<Cell>(columns_)) {
  cy = startLine;
}

const TerminalEmulator::Cell& TerminalEmulator::at(int x, int line) const {
  static const Cell blank;
  if (line < 0 || line >= static_cast<int>(buffer.size())) return blank;
  return buffer[line][x];
}

void TerminalEmulator::lineFeed() {
  // On the last visible line the buffer grows and the window moves down: with 25 lines, top 0 and
  // cy 24, the result is 26 buffer lines, top 1 and cy 25. The column is kept.
  if (cy == top + lines - 1) {
    buffer.emplace_back(columns, Cell{.pen = Pen{.bg = pen.bg}});
    ++top;
  }
  ++cy;
}

void TerminalEmulator::erase(int line, int from) {
  if (erasesInDefaultPen && pen != Pen{}) faults.push_back("an erase with a pen");
  for (int x = from; x < columns; ++x) buffer[line][x] = Cell{.pen = Pen{.bg = pen.bg}};
}

void TerminalEmulator::sgr(int p) {
  if (p == 0)
    pen = Pen{};
  else if (p == 1 || p == 22)
    pen.bold = p == 1;
  else if (p == 5 || p == 25)
    pen.blink = p == 5;
  else if (p == 7 || p == 27)
    pen.reverse = p == 7;
  else if (p >= 30 && p <= 37)
    pen.fg = static_cast<int8_t>(p - 30);
  else if (p >= 90 && p <= 97)
    pen.fg = static_cast<int8_t>(p - 90 + 8);
  else if (p == 39)
    pen.fg = -1;
  else if (p >= 40 && p <= 47)
    pen.bg = static_cast<int8_t>(p - 40);
  else if (p == 49)
    pen.bg = -1;
  else
    faults.push_back("unknown SGR " + std::to_string(p));
}

void TerminalEmulator::csi(std::string_view params, char final) {
  const bool privateMode = !params.empty() && params[0] == '?';
  if (privateMode) params.remove_prefix(1);
  // Starting with one 0 makes an empty list mean 0, so ESC [ m resets the pen.
  std::vector<int> n(1, 0);
  for (const char c : params) {
    if (c == ';') {
      n.push_back(0);
    } else if (c >= '0' && c <= '9' && n.back() < 10000) {
      // Reached only while the value is below 10000, so it stays at 99999 or less and cannot
      // overflow; a further digit is a fault.
      n.back() = n.back() * 10 + (c - '0');
    } else {
      faults.push_back("a parameter byte the writer has no use for");
      return;
    }
  }
  // A missing or zero parameter counts as 1, for moves and for positions alike.
  auto count = [&](std::size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
  // Only a change of pen leaves a pending wrap as it was.
  if (final != 'm') wrapPending = false;
  if (privateMode) {
    if (n.size() == 1 && n[0] == 25 && (final == 'h' || final == 'l'))
      cursorVisible = final == 'h';
    else
      faults.push_back("unknown private mode");
    return;
  }
  switch (final) {
    case 'A':
      cy = std::max(top, cy - count(0));
      break;
    case 'B':
      cy = std::min(top + lines - 1, cy + count(0));
      break;
    case 'C':
      cx = std::min(columns - 1, cx + count(0));
      break;
    case 'D':
      cx = std::max(0, cx - count(0));
      break;
    case 'H':
      cy = top + std::min(lines, count(0)) - 1;
      cx = std::min(columns, count(1)) - 1;
      break;
    case 'K':
      if (n[0] != 0) faults.push_back("EL other than 0");
      erase(cy, cx);
      break;
    case 'J':
      if (n[0] == 2) {
        for (int l = top; l < top + lines; ++l) erase(l, 0);
      } else if (n[0] == 0) {
        erase(cy, cx);
        for (int l = cy + 1; l < top + lines; ++l) erase(l, 0);
      } else {
        faults.push_back("ED other than 0 and 2");
      }
      break;
    case 'm':
      for (const int p : n) sgr(p);
      break;
    default:
      faults.push_back(std::string("unknown CSI ") + final);
  }
}

void TerminalEmulator::print(std::string_view glyph) {
  // A glyph in the last column leaves the cursor there and only marks the wrap. With 80 columns
  // the 80th glyph stays at cx 79, and the 81st goes to column 0 of the next line; filling the
  // bottom row therefore does not scroll by itself.
  if (wrapPending) {
    cx = 0;
    lineFeed();
    wrapPending = false;
  }
  Cell& cell = buffer[cy][cx];
  glyph.copy(cell.bytes, sizeof cell.bytes);
  cell.size = static_cast<uint8_t>(glyph.size());
  cell.pen = pen;
  if (cx == columns - 1)
    wrapPending = true;
  else
    ++cx;
}

void TerminalEmulator::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        faults.push_back("lone ESC");
        return;
      }
      std::size_t j = i + 2;
      while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
      // For ESC [ 2 J, j stops at the J: csi gets "2" and 'J', and parsing goes on after it.
      // Without a final byte the rest of the input is dropped.
      if (j >= bytes.size()) {
        faults.push_back("unterminated CSI");
        return;
      }
      csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
    } else if (b == '\r') {
      cx = 0, wrapPending = false, ++i;
    } else if (b == '\n') {
      lineFeed(), wrapPending = false, ++i;
    } else if (b == '\b') {
      if (cx > 0) --cx;
      wrapPending = false, ++i;
    } else if (b == '\a') {
      ++bells, ++i;
    } else if (b < 32 || b == 127) {
      faults.push_back("control byte " + std::to_string(b));
      ++i;
    } else {
      // The lead byte gives the length, 0xe2 for example 3 bytes. Bytes 0x80 to 0xc1 cannot begin
      // a glyph in UTF-8.
      const std::size_t length = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
      if ((b >= 0x80 && b < 0xc2) || i + length > bytes.size()) {
        faults.push_back("a glyph that is not UTF-8");
        return;
      }
      print(bytes.substr(i, length));
      i += length;
    }
  }
}

}  // namespace con::testing
