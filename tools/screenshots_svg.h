// A screen model drawn as an SVG picture: every cell in its colours and attributes, in a
// monospace font, on the PC's text-mode palette.
#pragma once

#include <string>

#include "console/screen.h"

namespace shots {

// One cell of the picture, in SVG user units.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kMargin = 8;

struct SvgOptions {
  std::string title;            // the picture's <title>, read out by screen readers
  int rows = con::kScreenRows;  // rows drawn from the top (an inline program's are cut)
  bool showCursor = true;       // draw the cursor where the model shows it
};

std::string screenSvg(const con::Screen& screen, const SvgOptions& options = {});

// The number of rows from the top up to the last one that shows anything (a glyph, a
// coloured background or the visible cursor); at least 1.
int usedRows(const con::Screen& screen);

}  // namespace shots
