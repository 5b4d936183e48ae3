#include "tools/screenshots_svg.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"

namespace shots {

namespace {

// The sixteen colours of the PC's text modes, by attribute colour number.
static const char* const kPalette[16] = {
    "#000000",  // 0 black
    "#0000aa",  // 1 blue
    "#00aa00",  // 2 green
    "#00aaaa",  // 3 cyan
    "#aa0000",  // 4 red
    "#aa00aa",  // 5 magenta
    "#aa5500",  // 6 brown
    "#aaaaaa",  // 7 light grey
    "#555555",  // 8 dark grey
    "#5555ff",  // 9 light blue
    "#55ff55",  // 10 light green
    "#55ffff",  // 11 light cyan
    "#ff5555",  // 12 light red
    "#ff55ff",  // 13 light magenta
    "#ffff55",  // 14 yellow
    "#ffffff",  // 15 white
};

// The font's ascent puts the baseline here, so that box lines span the whole cell.
constexpr int kBaseline = 16;
// The cursor's two scan lines, 12 and 13 of a 16-line cell, in the cell's units.
constexpr int kCursorTop = 16;
constexpr int kCursorHeight = 2;

int foreground(uint8_t attr) {
  return attr & 0x0F;
}
int background(uint8_t attr) {
  return (attr >> 4) & 0x07;
}
bool blinks(uint8_t attr) {
  return (attr & con::kBlinkBit) != 0;
}

// NUL, the blank and the non-breaking blank draw nothing on the PC.
bool blankGlyph(uint8_t code) {
  return code == 0 || code == ' ' || code == 255;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

void appendRect(std::string& out, int x, int y, int width, int height, const char* fill,
                bool blink) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill +
         "\"";
  if (blink) out += " class=\"blink\"";
  out += "/>\n";
}

// The backgrounds of one row, each run of one colour as one rectangle (black is the page).
void appendBackgrounds(std::string& out, const con::Row& row, int y) {
  for (int x = 0; x < con::kScreenColumns;) {
    const int colour = background(row[x].attr);
    int end = x + 1;
    while (end < con::kScreenColumns && background(row[end].attr) == colour) ++end;
    if (colour != 0) {
      appendRect(out, x * kCellWidth, y * kCellHeight, (end - x) * kCellWidth, kCellHeight,
                 kPalette[colour], false);
    }
    x = end;
  }
}

// The glyphs of one row: one <text> for each run of one colour and blink, with every
// character placed at its own cell so that no font's advance can shift the columns. Blanks
// between glyphs of a run stay in it, so that the picture's text reads and copies as words.
void appendGlyphs(std::string& out, const con::Row& row, int y) {
  int x = 0;
  while (x < con::kScreenColumns) {
    if (blankGlyph(row[x].ch)) {
      ++x;
      continue;
    }
    const int colour = foreground(row[x].attr);
    const bool blink = blinks(row[x].attr);
    std::string positions, glyphs;
    const auto add = [&](int column, std::string_view glyph) {
      if (!positions.empty()) positions += ' ';
      positions += std::to_string(column * kCellWidth);
      appendEscaped(glyphs, glyph);
    };
    int blanksFrom = -1;  // blanks since the run's last glyph, kept only if a glyph follows
    for (; x < con::kScreenColumns; ++x) {
      const con::Cell& cell = row[x];
      if (blankGlyph(cell.ch)) {
        if (blanksFrom < 0) blanksFrom = x;
        continue;
      }
      if (foreground(cell.attr) != colour || blinks(cell.attr) != blink) break;
      if (blanksFrom >= 0) {
        for (int b = blanksFrom; b < x; ++b) add(b, " ");
        blanksFrom = -1;
      }
      add(x, con::cp437ToUtf8(cell.ch));
    }
    out += "<text x=\"" + positions + "\" y=\"" + std::to_string(y * kCellHeight + kBaseline) +
           "\" fill=\"" + kPalette[colour] + "\"";
    if (blink) out += " class=\"blink\"";
    out += ">" + glyphs + "</text>\n";
  }
}

}  // namespace

int usedRows(const con::Screen& screen) {
  int used = 1;
  for (int y = 0; y < con::kScreenRows; ++y) {
    const con::Row& row = screen.row(y);
    const bool shows = std::any_of(row.begin(), row.end(), [](const con::Cell& cell) {
      return !blankGlyph(cell.ch) || background(cell.attr) != 0;
    });
    if (shows || (screen.cursorVisible() && screen.cursorY() == y)) used = y + 1;
  }
  return used;
}

std::string screenSvg(const con::Screen& screen, const SvgOptions& options) {
  const int rows = std::clamp(options.rows, 1, con::kScreenRows);
  const int width = con::kScreenColumns * kCellWidth + 2 * kMargin;
  const int height = rows * kCellHeight + 2 * kMargin;
  const std::string w = std::to_string(width), h = std::to_string(height);

  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\" xml:space=\"preserve\">\n";
  out += "<title>";
  appendEscaped(out, options.title);
  out += "</title>\n";
  // Blinking cells are shown half of a 0.9 s period, as on the PC's text screen. At 16.6 px
  // a monospace advance is the cell width, also where a renderer places a run as a whole.
  out +=
      "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,monospace;"
      "font-size:16.6px;white-space:pre}.blink{animation:blink 0.9s step-end infinite}"
      "@keyframes blink{50%{opacity:0}}</style>\n";
  out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + kPalette[0] + "\"/>\n";
  out += "<g transform=\"translate(" + std::to_string(kMargin) + "," + std::to_string(kMargin) +
         ")\">\n";
  for (int y = 0; y < rows; ++y) appendBackgrounds(out, screen.row(y), y);
  for (int y = 0; y < rows; ++y) appendGlyphs(out, screen.row(y), y);
  if (options.showCursor && screen.cursorVisible() && screen.cursorY() < rows) {
    const con::Cell& under = screen.at(screen.cursorX(), screen.cursorY());
    appendRect(out, screen.cursorX() * kCellWidth, screen.cursorY() * kCellHeight + kCursorTop,
               kCellWidth, kCursorHeight, kPalette[foreground(under.attr)], true);
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace shots
