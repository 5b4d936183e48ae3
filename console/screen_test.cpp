/*
 * Runs the screen model through scripted output and compares the resulting cells, cursor, window,
 * attributes and counters with literal expectations. The table tests build a fresh Screen per
 * case, so no state passes from one case to the next, and a scoped trace names the case that
 * failed. Two coordinate systems meet here: the operations take 1-based positions relative to the
 * window, while expected cursors are absolute and 0-based. An accepted setWindow also puts the
 * cursor at the window's top left, so what is written next starts there. The later tests compare
 * write with put and record the rows that scroll out.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/testing/expect.h"

namespace con {
namespace {

using testing::expectScreen;
using testing::rowAttributes;
using testing::rowText;

// Fills the first four rows with ten letters each (A, B, ...), so that a fault that touches
// cells outside a window shows in the picture.
void fillLetters(Screen& s) {
  for (int y = 0; y < 4; ++y) {
    // Positions are relative to the window, so the fill must run while the window is still the
    // whole screen.
    s.moveCursor(1, y + 1);
    for (int x = 0; x < 10; ++x) s.put(static_cast<uint8_t>('A' + y));
  }
  s.moveCursor(1, 1);
}

// The picture lists rows from the top of the screen, with trailing blanks and the blank rows at
// the end left out.
struct PictureCase {
  const char* name;
  std::function<void(Screen&)> actions;
  std::vector<std::string> picture;
  int cursorX, cursorY;  // absolute, 0-based
};

TEST(ScreenTest, PicturesAfterOutput) {
  const PictureCase cases[] = {
      {"text and line ends", [](Screen& s) { s.write("one\r\ntwo\r\n"); }, {"one", "two"}, 0, 2},
      {"wrap at the right edge of the screen",
       [](Screen& s) { s.write(std::string(kScreenColumns, 'x') + "y"); },
       {std::string(kScreenColumns, 'x'), "y"},
       1,
       1},
      {"wrap at the right edge of a window",
       [](Screen& s) {
         // The window is four columns wide, so the text breaks after d and h. The j lands at x 3,
         // which leaves the cursor at x 4, y 3.
         s.setWindow(3, 2, 6, 4);
         s.write("abcdefghij");
       },
       {"", "  abcd", "  efgh", "  ij"},
       4,
       3},
      {"the window scrolls, the cells around it stay",
       [](Screen& s) {
         s.write("top\r\n");
         s.write("xxxxxxxxxx\r\n");
         s.write("xxxxxxxxxx\r\n");
         s.write("xxxxxxxxxx\r\n");
         s.setWindow(3, 2, 6, 3);
         // The second line end comes on the window's bottom row, so 11 is lost and 22 moves up
         // with the two x cells beside it inside the window. The new bottom row is blank in
         // columns 3 to 6 only, hence two spaces after 33.
         s.write("11\r\n22\r\n33");
       },
       {"top", "xx22xxxxxx", "xx33  xxxx", "xxxxxxxxxx"},
       4,
       2},
      {"writing the window's last cell scrolls at once",
       [](Screen& s) {
         s.setWindow(1, 1, 3, 2);
         // The f fills the last of 3 by 2 cells and wraps immediately: abc scrolls out, def moves
         // to the top row and the cursor waits at the start of the blank second row.
         s.write("abcdef");
       },
       {"def"},
       0,
       1},
      {"line feed at the bottom scrolls the full-width window, rows above stay",
       [](Screen& s) {
         s.write("head");
         s.setWindow(1, 2, 80, 25);
         // The window has 24 rows and the loop sends 29 line ends. The first 23 move down and the
         // other 6 scroll, so 0 to 5 are gone and 6 is the first row under the head.
         for (int i = 0; i < 30; ++i) {
           s.write(std::to_string(i));
           if (i < 29) s.write("\r\n");
         }
       },
       {"head", "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16", "17",
        "18",   "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29"},
       2,
       24},
      {"backspace stops at the window's left edge",
       [](Screen& s) {
         s.setWindow(5, 1, 10, 1);
         // Two backspaces reach the window's left edge at x 4 and the other two do nothing.
         // Backspace erases nothing, so X replaces a while b stays.
         s.write("ab\b\b\b\bX");
       },
       {"    Xb"},
       5,
       0},
      {"carriage return goes to the window's first column",
       [](Screen& s) {
         s.setWindow(5, 1, 20, 2);
         s.write("abcdef\rXY");
       },
       {"    XYcdef"},
       6,
       0},
      {"line feed keeps the column", [](Screen& s) { s.write("ab\ncd"); }, {"ab", "  cd"}, 4, 1},
      {"the bell changes no cell", [](Screen& s) { s.write("a\ab"); }, {"ab"}, 2, 0},
      {"every other control code is a glyph",
       [](Screen& s) {
         const char codes[] = {1, 9, 11, 12, 27, 127};
         // The length is passed explicitly because the array has no terminating zero.
         s.write(std::string_view(codes, sizeof codes));
       },
       {"☺○♂♀←⌂"},
       6,
       0},
      {"clearWindow clears the window only, cursor to its top left",
       [](Screen& s) {
         fillLetters(s);
         // The fill has to come first: once the window is set, the letters could not reach the
         // cells around it.
         s.setWindow(2, 2, 4, 3);
         s.write("zz");
         s.clearWindow();
       },
       {"AAAAAAAAAA", "B   BBBBBB", "C   CCCCCC", "DDDDDDDDDD"},
       1,
       1},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    c.actions(s);
    expectScreen(s, c.picture);
    EXPECT_EQ(s.cursorX(), c.cursorX);
    EXPECT_EQ(s.cursorY(), c.cursorY);
  }
}

struct MoveCase {
  const char* name;
  Rect window;      // as given to setWindow
  int column, row;  // given to moveCursor
  Rect expectedWindow;
  int cursorX, cursorY;  // absolute, 0-based
};

TEST(ScreenTest, WindowAndCursorMoves) {
  const Rect whole{1, 1, 80, 25};
  const MoveCase cases[] = {
      {"a move inside the window", {10, 5, 20, 8}, 11, 4, {10, 5, 20, 8}, 19, 7},
      {"a column past the window is ignored", {10, 5, 20, 8}, 12, 1, {10, 5, 20, 8}, 9, 4},
      {"a row past the window is ignored", {10, 5, 20, 8}, 1, 5, {10, 5, 20, 8}, 9, 4},
      {"column 0 is ignored", {10, 5, 20, 8}, 0, 1, {10, 5, 20, 8}, 9, 4},
      {"row 0 is ignored", {10, 5, 20, 8}, 1, 0, {10, 5, 20, 8}, 9, 4},
      {"left beyond right leaves the window", {20, 5, 10, 8}, 3, 3, whole, 2, 2},
      {"bottom beyond 25 leaves the window", {1, 5, 80, 26}, 3, 3, whole, 2, 2},
      {"right beyond 80 leaves the window", {1, 1, 81, 25}, 3, 3, whole, 2, 2},
      {"left 0 leaves the window", {0, 1, 80, 25}, 3, 3, whole, 2, 2},
      {"a window of one cell", {80, 25, 80, 25}, 1, 1, {80, 25, 80, 25}, 79, 24},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    // Starting at x 2, y 2 tells the outcomes apart: an accepted window moves the cursor to its
    // own corner, such as x 9, y 4 for left 10 and top 5, and an ignored move then leaves it
    // there.
    s.moveCursor(3, 3);
    s.setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    s.moveCursor(c.column, c.row);
    EXPECT_EQ(s.window(), c.expectedWindow);
    EXPECT_EQ(s.cursorX(), c.cursorX);
    EXPECT_EQ(s.cursorY(), c.cursorY);
    // One of the 2 turns the 0-based cursor into a 1-based one, the other makes the window's first
    // column 1. For x 19 and left 10 this gives column 11.
    EXPECT_EQ(s.cursorColumn(), c.cursorX - c.expectedWindow.left + 2);
    EXPECT_EQ(s.cursorRow(), c.cursorY - c.expectedWindow.top + 2);
  }
}

struct AttributeCase {
  const char* name;
  std::function<void(Screen&)> actions;
  uint8_t expected;
};

TEST(ScreenTest, Attributes) {
  const AttributeCase cases[] = {
      {"normal at start", [](Screen&) {}, 0x07},
      {"foreground 14", [](Screen& s) { s.setForeground(14); }, 0x0E},
      {"foreground keeps the background",
       [](Screen& s) {
         // Background 1 turns 0x07 into 0x17, then foreground 4 replaces only the low digit,
         // giving 0x14.
         s.setBackground(1);
         s.setForeground(4);
       },
       0x14},
      {"foreground drops the blink it had",
       [](Screen& s) {
         s.setForeground(0x80);
         s.setForeground(2);
       },
       0x02},
      {"foreground 0x8F is bright white blinking", [](Screen& s) { s.setForeground(0x8F); }, 0x8F},
      {"foreground 0x80 is black blinking", [](Screen& s) { s.setForeground(0x80); }, 0x80},
      {"foreground 0x1F: any of bits 4-7 gives blink", [](Screen& s) { s.setForeground(0x1F); },
       0x8F},
      {"background 7 keeps the foreground", [](Screen& s) { s.setBackground(7); }, 0x77},
      {"background takes three bits", [](Screen& s) { s.setBackground(0x0F); }, 0x77},
      {"background keeps the blink",
       [](Screen& s) {
         // Blink arrives through the foreground call as bit 7, and the background call replaces
         // bits 4 to 6 only: 0x80 becomes 0xF0.
         s.setForeground(0x80);
         s.setBackground(7);
       },
       0xF0},
      {"brightOn", [](Screen& s) { s.brightOn(); }, 0x0F},
      {"normalAttr",
       [](Screen& s) {
         s.setForeground(0x8F);
         s.setBackground(3);
         s.normalAttr();
       },
       0x07},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    c.actions(s);
    EXPECT_EQ(s.attribute(), c.expected);
  }
}

TEST(ScreenTest, NormalAttributeDropsTheBlink) {
  // Bit 7 is removed from 0x9E, leaving 0x1E, and the cells of a new screen start out in that
  // attribute.
  Screen s(0x9E);
  EXPECT_EQ(s.normalAttribute(), 0x1E);
  EXPECT_EQ(s.at(40, 12).attr, 0x1E);
}

TEST(ScreenTest, CellsTakeTheCurrentAttribute) {
  Screen s;
  s.write("a");
  s.brightOn();
  s.write("b");
  // The foreground call replaces the intensity set by brightOn as well, so c is written in 0xF0.
  // The letters then follow as 0x8F for d, 0x70 for both e and 0x73 for f.
  s.setForeground(0x80);
  s.setBackground(7);
  s.write("c");
  s.setForeground(0x8F);
  s.setBackground(0);
  s.write("d");
  s.normalAttr();
  s.setForeground(0);
  s.setBackground(7);
  s.write("ee");
  s.setForeground(3);
  s.write("f");
  EXPECT_EQ(rowAttributes(s, 0), ".BKWRR?");
}

TEST(ScreenTest, ScrolledRowsTakeTheCurrentAttribute) {
  // Both window shapes are needed because a full-width scroll only moves row indices, while a
  // narrower window must leave the cells beside it in place.
  for (const Rect w : {Rect{1, 1, 80, 2}, Rect{5, 1, 10, 2}}) {
    SCOPED_TRACE(w.left);
    Screen s;
    s.setWindow(w.left, w.top, w.right, w.bottom);
    s.write("x\r\n");
    s.setBackground(7);
    s.setForeground(0);
    s.write("y\r\n");
    // The new bottom row is blank in black on light grey, within the window only.
    EXPECT_EQ(rowText(s, 1), "");
    EXPECT_EQ(rowAttributes(s, 1),
              std::string(w.left - 1, '.') + std::string(w.right - w.left + 1, 'R'));
    EXPECT_EQ(rowText(s, 0), std::string(w.left - 1, ' ') + "y");
  }
}

TEST(ScreenTest, WriteActsAsPutForEveryByte) {
  // Between them the texts cover wrapping, long runs of line feeds, bells, backspaces and codes
  // above 127. The third gives its length of 5 so that the zero byte is kept.
  const std::string texts[] = {
      std::string(200, 'w') + "\r\n" + std::string(79, 'x') + "\a\b\by\nz",
      "abc\r\n\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nend",
      std::string("\x01\x1b\x7f\xff\x00", 5) + std::string(300, '\xdb') + "\r" + "over",
  };
  // The whole screen, a full-width window with rows above it, a narrow window, and a single cell,
  // where every glyph wraps and scrolls at once.
  const Rect windows[] = {{1, 1, 80, 25}, {1, 3, 80, 25}, {5, 2, 9, 4}, {80, 25, 80, 25}};
  for (const std::string& text : texts) {
    for (const Rect& w : windows) {
      SCOPED_TRACE(w.left * 1000 + w.top);
      Screen bulk, single;
      for (Screen* s : {&bulk, &single}) {
        s->setWindow(w.left, w.top, w.right, w.bottom);
        s->setForeground(0x8F);
      }
      bulk.write(text);
      for (const char c : text) single.put(static_cast<uint8_t>(c));
      EXPECT_TRUE(bulk.sameContent(single));
      // sameContent ignores the counters, so the bells are compared separately.
      EXPECT_EQ(bulk.bellCount(), single.bellCount());
    }
  }
}

// Keeps each reported row as text without trailing blanks, together with its 0-based y, in the
// order of the scrolls.
struct Recorder : ScrollObserver {
  std::vector<std::pair<std::string, int>> rows;
  void rowScrolledOut(const Row& row, int y) override {
    std::string text;
    for (const Cell& c : row) text += static_cast<char>(c.ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.emplace_back(text, y);
  }
};

TEST(ScreenTest, ObserverSeesTheWholeRowLeavingTheWindow) {
  Screen s;
  Recorder recorder;
  s.setScrollObserver(&recorder);
  s.write("left");
  s.moveCursor(70, 3);
  s.write("right");
  s.setWindow(10, 3, 20, 4);
  // Only the second and third line ends scroll, so a and b are reported and c stays on screen.
  // Both leave from y 2, the window's top row, and right is still there at x 69, which is 59
  // blanks after the letter at x 9.
  s.write("a\r\nb\r\nc\r\n");
  // The row is reported in full (cells outside the window included), as it was before.
  const std::vector<std::pair<std::string, int>> expected = {
      {"         a" + std::string(59, ' ') + "right", 2},
      {"         b" + std::string(59, ' ') + "right", 2},
  };
  EXPECT_EQ(recorder.rows, expected);
}

TEST(ScreenTest, CountersAndSameContent) {
  Screen a, b;
  a.write("x\a\a");
  b.write("x");
  EXPECT_EQ(a.bellCount(), 2u);
  // The screens differ only in bells and version, which do not count as content.
  EXPECT_TRUE(a.sameContent(b));
  a.clearWindow();
  EXPECT_EQ(a.clearCount(), 1u);
  EXPECT_FALSE(a.sameContent(b));
  const uint64_t v = b.version();
  b.setCursorVisible(false);
  EXPECT_GT(b.version(), v);
  EXPECT_FALSE(a.sameContent(b));
}

}  // namespace
}  // namespace con
