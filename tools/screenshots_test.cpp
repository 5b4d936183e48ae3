/*
 * Checks the markup that screenSvg makes and the row count of usedRows. The tests draw on a new
 * con::Screen, and glyphsOf and rectsOf pull the elements back out of the SVG with regular
 * expressions, to be compared with literal values. Columns and rows count from 1 when drawn but
 * from 0 in the picture: column c lands at x = (c - 1) * 10, and the text of row r has its
 * baseline at y = (r - 1) * 20 + 16.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "console/screen.h"
#include "tools/screenshots_svg.h"

namespace {

// One <text> element of a picture.
struct Glyphs {
  // x holds the whole list of positions, one for each character, so comparing it checks the place
  // of every glyph in the run.
  std::string x, y, fill;
  bool blink = false;
  std::string text;
  friend bool operator==(const Glyphs&, const Glyphs&) = default;
};

// GoogleTest finds this by its name and argument type, and prints a mismatch readably instead of
// as raw bytes.
void PrintTo(const Glyphs& g, std::ostream* os) {
  *os << "{x=\"" << g.x << "\" y=" << g.y << " fill=" << g.fill << (g.blink ? " blink" : "")
      << " \"" << g.text << "\"}";
}

// The pattern fixes the order of the attributes as appendGlyphs writes them; an element in another
// form is not found at all. The text comes back still escaped, so expected values hold &lt; and
// not the bare character.
std::vector<Glyphs> glyphsOf(const std::string& svg) {
  static const std::regex text(
      "<text x=\"([^\"]*)\" y=\"([^\"]*)\" fill=\"([^\"]*)\"( class=\"blink\")?>([^<]*)</text>");
  std::vector<Glyphs> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    found.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4].matched, (*it)[5]});
  }
  return found;
}

// The rectangles inside the group, in document order: backgrounds first, then the cursor if it is
// drawn.
std::vector<std::string> rectsOf(const std::string& svg) {
  static const std::regex rect("<g [^>]*>|<rect [^>]*/>");
  std::vector<std::string> found;
  bool inPicture = false;  // the page's own black rectangle stands before the group
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    if (it->str().starts_with("<g ")) {
      inPicture = true;
    } else if (inPicture) {
      found.push_back(it->str());
    }
  }
  return found;
}

// The low four bits of attr are the glyph's colour, the next three the background, and the top bit
// blinks: 0x1E is yellow (14) on blue (1).
void at(con::Screen& s, int column, int row, uint8_t attr, std::string_view text) {
  s.moveCursor(column, row);
  s.setAttribute(attr);
  s.write(text);
}

shots::SvgOptions noCursor() {
  shots::SvgOptions options;
  options.showCursor = false;
  return options;
}

struct GlyphCase {
  const char* name;
  std::function<void(con::Screen&)> draw;
  std::vector<Glyphs> expected;
};

TEST(ScreenSvg, GlyphsStandAtTheirCellsInTheirColours) {
  const GlyphCase cases[] = {
      {"blank screen draws no glyph", [](con::Screen&) {}, {}},
      {"blanks inside a run kept, around it dropped",
       [](con::Screen& s) { at(s, 3, 1, 0x07, "ab  d  "); },
       {{"20 30 40 50 60", "16", "#aaaaaa", false, "ab  d"}}},
      {"blanks between two colours belong to neither",
       [](con::Screen& s) {
         // The blank after "a" is still pending when the colour changes at column 3, so the first
         // run ends without it.
         at(s, 1, 1, 0x07, "a ");
         at(s, 3, 1, 0x0F, "b");
       },
       {{"0", "16", "#aaaaaa", false, "a"}, {"20", "16", "#ffffff", false, "b"}}},
      {"last column",
       [](con::Screen& s) { at(s, 80, 24, 0x07, "z"); },
       {{"790", "476", "#aaaaaa", false, "z"}}},
      {"high intensity is the bright colour, and splits the run",
       [](con::Screen& s) {
         at(s, 3, 2, 0x07, "ab");
         at(s, 5, 2, 0x0F, "12");
       },
       {{"20 30", "36", "#aaaaaa", false, "ab"}, {"40 50", "36", "#ffffff", false, "12"}}},
      {"reverse video: black glyphs",
       [](con::Screen& s) { at(s, 1, 1, 0x70, "PA3ABC"); },
       {{"0 10 20 30 40 50", "16", "#000000", false, "PA3ABC"}}},
      {"blink on the glyphs",
       [](con::Screen& s) { at(s, 72, 25, 0x8F, "Space."); },
       {{"710 720 730 740 750 760", "496", "#ffffff", true, "Space."}}},
      {"code page 437 as UTF-8, control codes as their glyphs",
       [](con::Screen& s) {
         s.moveCursor(1, 1);
         for (uint8_t code : {201, 205, 187, 1, 4, 127}) s.put(code);
       },
       {{"0 10 20 30 40 50", "16", "#aaaaaa", false, "╔═╗☺♦⌂"}}},
      {"markup characters escaped",
       [](con::Screen& s) { at(s, 1, 1, 0x07, "<&>"); },
       {{"0 10 20", "16", "#aaaaaa", false, "&lt;&amp;&gt;"}}},
      {"NUL and code 255 are blank",
       [](con::Screen& s) {
         // Code 0 takes up column 1 although it draws nothing, which puts the x (code 120) at
         // position 10.
         s.moveCursor(1, 1);
         for (uint8_t code : {0, 120, 255}) s.put(code);
       },
       {{"10", "16", "#aaaaaa", false, "x"}}},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen for each case, so that no text, attribute or cursor position carries over from
    // the one before.
    con::Screen screen;
    c.draw(screen);
    EXPECT_EQ(glyphsOf(shots::screenSvg(screen, noCursor())), c.expected);
  }
}

TEST(ScreenSvg, BackgroundsAreOneRectanglePerRun) {
  con::Screen screen;
  at(screen, 22, 10, 0x70, "    ");  // black on light grey, columns 22-25
  at(screen, 26, 10, 0x1E, "ab");    // yellow on blue, columns 26-27
  at(screen, 28, 10, 0xF0, " ");     // blinking: only the glyph blinks, not its background
  EXPECT_EQ(rectsOf(shots::screenSvg(screen, noCursor())),
            (std::vector<std::string>{
                R"(<rect x="210" y="180" width="40" height="20" fill="#aaaaaa"/>)",
                R"(<rect x="250" y="180" width="20" height="20" fill="#0000aa"/>)",
                R"(<rect x="270" y="180" width="10" height="20" fill="#aaaaaa"/>)",
            }));
}

TEST(ScreenSvg, CursorIsDrawnOnlyWhenVisible) {
  con::Screen screen;
  screen.moveCursor(5, 3);
  // Column 5 gives x = 4 * 10 = 40, and row 3 gives y = 2 * 20 + 16 = 56. The colour is the
  // foreground of the cell under the cursor.
  const std::string cursor =
      R"(<rect x="40" y="56" width="10" height="2" fill="#aaaaaa" class="blink"/>)";
  EXPECT_EQ(rectsOf(shots::screenSvg(screen)), std::vector<std::string>{cursor});
  EXPECT_TRUE(rectsOf(shots::screenSvg(screen, noCursor())).empty());
  screen.setCursorVisible(false);
  EXPECT_TRUE(rectsOf(shots::screenSvg(screen)).empty());
}

TEST(ScreenSvg, RowsCutThePictureAndTitleIsEscaped) {
  con::Screen screen;
  at(screen, 1, 1, 0x07, "top");
  at(screen, 1, 4, 0x07, "cut");
  // Three rows give a height of 3 * 20 + 2 * 8 = 76, which leaves out the text on row 4; the width
  // stays 80 * 10 + 16 = 816.
  const std::string svg = shots::screenSvg(screen, {"a <b> & c", 3, false});
  EXPECT_NE(svg.find(R"(width="816" height="76" viewBox="0 0 816 76")"), std::string::npos);
  EXPECT_NE(svg.find("<title>a &lt;b&gt; &amp; c</title>"), std::string::npos);
  EXPECT_EQ(glyphsOf(svg), (std::vector<Glyphs>{{"0 10 20", "16", "#aaaaaa", false, "top"}}));
}

TEST(ScreenSvg, UsedRowsEndAtTheLastRowThatShowsAnything) {
  struct Case {
    const char* name;
    std::function<void(con::Screen&)> draw;
    int rows;
  };
  const Case cases[] = {
      {"blank, cursor hidden", [](con::Screen& s) { s.setCursorVisible(false); }, 1},
      {"text on row 5",
       [](con::Screen& s) {
         at(s, 1, 5, 0x07, "x");
         // A visible cursor counts as a used row too, so it is hidden wherever the cells alone
         // should decide.
         s.setCursorVisible(false);
       },
       5},
      {"a visible cursor below the text",
       [](con::Screen& s) {
         at(s, 1, 5, 0x07, "x");
         s.moveCursor(1, 7);
       },
       7},
      {"only a background on row 10",
       [](con::Screen& s) {
         at(s, 1, 10, 0x70, " ");
         s.setCursorVisible(false);
       },
       10},
      {"blanks in the normal attribute show nothing",
       [](con::Screen& s) {
         at(s, 1, 2, 0x07, "x");
         at(s, 1, 20, 0x07, "   ");
         s.setCursorVisible(false);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::Screen screen;
    c.draw(screen);
    EXPECT_EQ(shots::usedRows(screen), c.rows);
  }
}

}  // namespace
