/*
 * Checks the renderer in two ways: byte for byte on small changes, and by replaying random output
 * through a terminal emulator. In the byte tests a Screen is drawn on, render() compares it with a
 * TermView that holds what the terminal shows, and the resulting string must match exactly, so a
 * longer but equally correct output also fails. The view carries state from one render to the
 * next, so a test passes the same view to successive calls. In the random tests the bytes are fed
 * to the emulator, whose cells are then compared with the model. Inline output also needs the rows
 * that scroll out, which an observer queues until the next flush.
 */
#include "console/render.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/testing/terminal_emulator.h"

namespace con {
namespace {

using Emulator = testing::TerminalEmulator;

// Expects the emulator's lines from `firstLine` on to show model rows from `firstRow` on.
void expectShows(const Emulator& term, const Screen& model, const RenderStyle& style, int firstLine,
                 int firstRow, int rows, const std::string& where) {
  // Both loops stop at the smaller of the two sizes, so a terminal wider than the model is checked
  // only over the model's columns. The first cell that differs ends the check, which keeps one
  // fault from being reported for a whole screen.
  for (int y = firstRow; y < firstRow + rows && y < kScreenRows; ++y)
    for (int x = 0; x < std::min(kScreenColumns, term.columns); ++x) {
      const Cell& c = model.at(x, y);
      const auto& shown = term.at(x, firstLine + y - firstRow);
      ASSERT_EQ(shown.glyph(), glyph(c.ch, style.utf8)) << where << " cell " << x << "," << y;
      ASSERT_TRUE(shown.pen == penFor(c.attr, model.normalAttribute(), style.color))
          << where << " pen of cell " << x << "," << y;
    }
}

// The final bytes of the CSI sequences in `bytes`.
std::string csiFinals(std::string_view bytes) {
  std::string finals;
  // For "\x1b[6;11HHi" this gives "H" once: digits and ';' lie below 0x40, the first H ends the
  // sequence, and i jumps to it so that the text after it is not taken for part of a sequence. The
  // '?' in "\x1b[?25l" is 0x3f and is passed over too, giving "l".
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != 0x1b || bytes[i + 1] != '[') continue;
    std::size_t j = i + 2;
    while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
    // A sequence cut off at the end of the bytes has no final byte and adds nothing.
    if (j < bytes.size()) finals += bytes[j];
    i = j;
  }
  return finals;
}

// ---------------------------------------------------------------------------------------

TEST(PenFor, MapsPcAttributes) {
  struct Case {
    uint8_t attr;
    bool color;
    Pen pen;
  };
  // PC colours hold blue in bit 0 and red in bit 2, and terminal colours the other way round. For
  // 0x1E the background 1 becomes 4, and the foreground 14, which is 8 + 6, becomes 8 + 3 = 11.
  // Grey on black and its reverse name no colours at all, so the terminal's own defaults stay in
  // force.
  const Case cases[] = {
      {0x07, true, Pen{}},                                 // normal: default colours
      {0x0F, true, Pen{.bold = true}},                     // high intensity: bold only
      {0x70, true, Pen{.reverse = true}},                  // black on light grey
      {0x78, true, Pen{.bold = true, .reverse = true}},    // with intensity
      {0x87, true, Pen{.blink = true}},                    // blink
      {0xF0, true, Pen{.reverse = true, .blink = true}},   // blinking black on grey
      {0x8F, true, Pen{.bold = true, .blink = true}},      // blinking bright white
      {0x1E, true, Pen{.fg = 11, .bg = 4}},                // yellow on blue
      {0x04, true, Pen{.fg = 1, .bg = 0}},                 // red on black
      {0x4A, true, Pen{.fg = 10, .bg = 1}},                // light green on red
      {0x00, true, Pen{.fg = 0, .bg = 0}},                 // black on black stays so
      {0x1E, false, Pen{.bold = true, .reverse = true}},   // NO_COLOR: a background
      {0x0C, false, Pen{.bold = true}},                    // NO_COLOR: light red
      {0x04, false, Pen{}},                                // NO_COLOR: red
      {0xF0, false, Pen{.reverse = true, .blink = true}},  // NO_COLOR keeps blink
  };
  for (const Case& c : cases)
    EXPECT_TRUE(penFor(c.attr, 0x07, c.color) == c.pen) << "attr " << int(c.attr);
}

TEST(SgrChange, PicksTheShorterOfStepAndReset) {
  struct Case {
    Pen from, to;
    std::string bytes;
  };
  // The lengths decide. From bold and reverse to reverse, "\x1b[22m" has 5 bytes against 6 for
  // "\x1b[0;7m". With blink to remove as well, the step would be "\x1b[22;25m" with 8 bytes, so
  // the reset wins. Foregrounds from 8 up use the bright codes: 11 becomes 90 + 3 = 93.
  const Case cases[] = {
      {Pen{}, Pen{}, ""},
      {Pen{}, Pen{.bold = true}, "\x1b[1m"},
      {Pen{.bold = true}, Pen{}, "\x1b[m"},
      {Pen{.reverse = true}, Pen{.bold = true, .reverse = true}, "\x1b[1m"},
      {Pen{.bold = true, .reverse = true}, Pen{.reverse = true}, "\x1b[22m"},
      {Pen{.bold = true, .reverse = true, .blink = true}, Pen{.reverse = true}, "\x1b[0;7m"},
      {Pen{}, Pen{.fg = 11, .bg = 4}, "\x1b[93;44m"},
      {Pen{.fg = 11, .bg = 4}, Pen{.fg = 2, .bg = 4}, "\x1b[32m"},
      {Pen{.fg = 1, .bg = 0}, Pen{}, "\x1b[m"},
      {Pen{.fg = 1, .bg = 0}, Pen{.bold = true}, "\x1b[0;1m"},
  };
  for (const Case& c : cases) EXPECT_EQ(sgrChange(c.from, c.to), c.bytes);
}

// ---------------------------------------------------------------------------------------
// Full-screen: the bytes for a change, from a terminal that shows `before`.

using Draw = std::function<void(Screen&)>;

// Column and row count from 1 within the current window. The cursor stays behind the text, and
// that is where the expected bytes must leave the terminal's cursor too. An empty t only moves the
// cursor.
void text(Screen& s, int column, int row, std::string_view t, uint8_t attr = 0x07) {
  s.setAttribute(attr);
  s.moveCursor(column, row);
  s.write(t);
  // Later clears and scrolls fill with the current attribute, so a colour left set here would
  // spread into their blanks.
  s.setAttribute(0x07);
}

TEST(Render, FullScreenChangesAsBytes) {
  struct Case {
    const char* name;
    // Each of the two draws on its own fresh Screen, so `after` must build the whole final picture
    // and not just the difference.
    Draw before, after;
    std::string bytes;
    RenderStyle style = {};
  };
  const Draw nothing = [](Screen&) {};
  // The expected bytes include the way to the final cursor position. For "Hallo" the cursor stands
  // at column 16, four backspaces reach the "e" at column 12, and "allo" brings it back to 16, so
  // no move follows. For the short tail, two backspaces and two blanks return to column 9, and
  // three more backspaces end behind "Hello" at column 6.
  const Case cases[] = {
      {"no change", nothing, nothing, ""},
      {"one cell at home", nothing, [](Screen& s) { text(s, 1, 1, "A"); }, "A"},
      {"text placed absolutely", nothing, [](Screen& s) { text(s, 11, 6, "Hello"); },
       "\x1b[6;11HHello"},
      {"same text again costs nothing", [](Screen& s) { text(s, 11, 6, "Hello"); },
       [](Screen& s) { text(s, 11, 6, "Hello"); }, ""},
      {"one changed letter", [](Screen& s) { text(s, 11, 6, "Hello"); },
       [](Screen& s) { text(s, 11, 6, "Hallo"); }, "\b\b\b\ballo"},
      {"a short gap is rewritten", nothing, [](Screen& s) { text(s, 1, 1, "AB  CD"); }, "AB  CD"},
      {"a long gap is jumped", nothing, [](Screen& s) { text(s, 1, 1, "AB          CD"); },
       "AB\x1b[10CCD"},
      {"next row by CR LF", nothing,
       [](Screen& s) {
         text(s, 1, 1, "A");
         text(s, 1, 2, "B");
       },
       "A\r\nB"},
      {"after the last column", nothing,
       [](Screen& s) {
         // The model wraps as soon as column 80 is filled, whereas a terminal can hold its cursor
         // at the edge until the next character. The expected CR LF reaches the start of row 2
         // from there.
         text(s, 80, 1, "Z");
         text(s, 1, 2, "B");
       },
       "\x1b[79CZ\r\nB"},
      {"bright and reverse", nothing,
       [](Screen& s) {
         text(s, 1, 1, "N");
         text(s, 2, 1, "B", 0x0F);
         text(s, 3, 1, "R", 0x70);
         // 0xF0 differs from the 0x70 before it only in blink, so a single added code is enough.
         // The return to normal on the next cell takes the short reset.
         text(s, 4, 1, "K", 0xF0);
         text(s, 5, 1, "n");
       },
       "N\x1b[1mB\x1b[0;7mR\x1b[5mK\x1b[mn"},
      {"colours", nothing, [](Screen& s) { text(s, 1, 1, "Y", 0x1E); }, "\x1b[93;44mY"},
      {"control codes are glyphs", nothing,
       [](Screen& s) {
         s.moveCursor(1, 1);
         // Only 7, 8, 10 and 13 act in Screen::put; these five are stored as cells. They have to
         // go out as glyphs, since a raw 27 would start an escape sequence in the terminal.
         for (uint8_t c : {27, 9, 0, 127, 26}) s.put(c);
       },
       "←○ ⌂→"},
      {"ASCII stand-ins", nothing, [](Screen& s) { text(s, 1, 1, "\xc9\xcd\xbb"); }, "+=+",
       RenderStyle{.utf8 = false}},
      {"a tail turned blank is erased", [](Screen& s) { text(s, 1, 3, "Hello world"); },
       [](Screen& s) { text(s, 1, 3, "Hello"); }, "\x1b[6D\x1b[K"},
      {"a short tail is overwritten", [](Screen& s) { text(s, 1, 3, "Hello ab"); },
       [](Screen& s) { text(s, 1, 3, "Hello"); }, "\b\b  \b\b\b"},
      {"a blank bottom is erased",
       [](Screen& s) {
         for (int r = 1; r <= 25; ++r) text(s, 1, r, "line");
       },
       [](Screen& s) {
         text(s, 1, 1, "line");
         text(s, 1, 2, "line");
         // Writes nothing but puts the cursor home, which is why the expected bytes end in
         // "\x1b[H" after the erase from row 3 down.
         text(s, 1, 1, "");
       },
       "\x1b[3H\x1b[J\x1b[H"},
      {"hidden cursor: hide first, no final move", nothing,
       [](Screen& s) {
         s.setCursorVisible(false);
         text(s, 11, 6, "Hi");
         // This move must cost no bytes: where a hidden cursor stands cannot be seen.
         s.moveCursor(1, 1);
       },
       "\x1b[?25l\x1b[6;11HHi"},
      {"the bell", nothing, [](Screen& s) { s.put(7); }, "\a"},
      {"a blue row", nothing,
       [](Screen& s) {
         s.setWindow(1, 2, 80, 2);
         s.setAttribute(0x17);
         // The window is blanked with the current attribute, so these blanks are blue cells that
         // differ from the normal background and are expected as 80 written spaces.
         s.clearWindow();
         // Setting the window also puts the cursor at its top left corner, hence the final
         // "\x1b[H".
         s.setWindow(1, 1, 80, 25);
       },
       "\n\x1b[37;44m" + std::string(80, ' ') + "\x1b[H"},
      {"NO_COLOR", nothing, [](Screen& s) { text(s, 1, 1, "Y", 0x1E); }, "\x1b[1;7mY",
       RenderStyle{.color = false}},
  };
  for (const Case& c : cases) {
    Screen before, after;
    c.before(before);
    c.after(after);
    TermView view = fullScreenView(80, 25, 0x07);
    std::string ignored;
    // Brings the view to the state of `before`. Its bytes do not matter, but without this call the
    // second render would start from an empty terminal and send the whole picture.
    render(view, before, c.style, ignored);
    std::string bytes;
    render(view, after, c.style, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST(Render, WiderTerminalTakesTheTopLeft) {
  Screen s;
  // Row 24 and not 25, because filling column 80 of the last row would scroll the model and carry
  // the "Z" up a row.
  text(s, 80, 24, "Z");
  s.moveCursor(1, 1);
  TermView view = fullScreenView(120, 40, 0x07);
  std::string bytes;
  render(view, s, {}, bytes);
  EXPECT_EQ(bytes, "\x1b[24;80HZ\x1b[H");
}

// ---------------------------------------------------------------------------------------
// Inline output: relative moves only, new lines made by line feeds, each erased once.

struct InlineRun {
  // A model with the view and the scroll queue that inline output needs. The model and the queue
  // point at each other, so the object has to stay where it was built.
  Screen model;
  TermView view;
  RenderStyle style;
  struct Queue : ScrollObserver {
    Screen* model = nullptr;
    std::vector<Row> rows;
    void rowScrolledOut(const Row& row, int y) override {
      // The row is copied because the model blanks it for reuse straight after this call. Only a
      // row leaving the top of the full screen becomes a finished line of output; a scroll inside
      // a smaller window is just a change of cells, which render() finds by itself.
      if (y == 0 && model->window() == Rect{}) rows.push_back(row);
    }
  } queue;

  InlineRun(int columns, int lines) : view(inlineView(columns, lines, 0)) {
    queue.model = &model;
    model.setScrollObserver(&queue);
  }
  std::string flush() {
    std::string out;
    // Rows that have left come first, oldest first, since they belong above what the model still
    // shows. Emptying the queue afterwards keeps the next flush from sending them again.
    for (const Row& r : queue.rows) renderScrolledOut(view, r, model.normalAttribute(), style, out);
    queue.rows.clear();
    render(view, model, style, out);
    return out;
  }
};

TEST(Render, InlineChangesAsBytes) {
  struct Case {
    const char* name;
    int columns;
    std::function<std::string(InlineRun&)> steps;  // bytes of the last flush
    std::string bytes;
  };
  const Case cases[] = {
      {"a line and its end", 80,
       [](InlineRun& r) {
         r.model.write("Hello\r\n");
         return r.flush();
       },
       "\x1b[KHello\r\n\x1b[K"},
      {"a progress figure on the row above", 80,
       [](InlineRun& r) {
         r.model.write("File: a\r\nEncoding\r\n");
         r.flush();
         // After two line ends the cursor is on row 3, so this reaches the "Encoding" row. The
         // expected bytes go up one line and right nine columns, to column 10.
         r.model.moveCursor(1, r.model.cursorRow() - 1);
         r.model.moveCursor(10, r.model.cursorRow());
         r.model.write("5%  ");
         return r.flush();
       },
       "\x1b[A\x1b[9C5%  "},
      {"the next figure changes its digits only", 80,
       [](InlineRun& r) {
         r.model.write("Encoding\r\n");
         r.model.moveCursor(10, 1);
         r.model.write("9%  ");
         r.flush();
         r.model.moveCursor(10, 1);
         r.model.write("10%  ");
         return r.flush();
       },
       "\b\b\b\b10%  "},
      {"a full 80-column line, then a line break", 120,
       [](InlineRun& r) {
         // The model wraps after 80 characters and moves to the next row, but a terminal of 120
         // columns does not, so the line break has to be sent.
         r.model.write(std::string(80, '-'));
         return r.flush();
       },
       "\x1b[K" + std::string(80, '-') + "\r\n\x1b[K"},
      {"on a narrow terminal the rest of a row is cut", 10,
       [](InlineRun& r) {
         // The last three characters are dropped. If they ran on to a second terminal line, the
         // rows below would no longer match the model's by relative moves.
         r.model.write("0123456789abc\r\n");
         return r.flush();
       },
       "\x1b[K0123456789\r\n\x1b[K"},
      {"a scroll: the row that leaves is drawn first", 80,
       [](InlineRun& r) {
         // Twenty-four line ends take the cursor to row 25 without a scroll. The "y\r\n" then
         // scrolls once: the "x" that leaves is already on the terminal and costs nothing, "y" is
         // now on row 24 and "z" on row 25.
         for (int i = 0; i < 24; ++i) r.model.write("x\r\n");
         r.flush();
         r.model.write("y\r\nz");
         return r.flush();
       },
       "y\r\n\x1b[Kz"},
  };
  for (const Case& c : cases) {
    InlineRun run(c.columns, 25);
    EXPECT_EQ(c.steps(run), c.bytes) << c.name;
  }
}

TEST(Render, InlineNeverDrawsRowsThatAreNotOurs) {
  // After a resume only the cursor's row and those below it are ours.
  Screen s;
  s.write("one\r\ntwo\r\nthree");
  // The last argument counts rows from 0, so 2 is the row of "three", where the cursor stands.
  TermView view = inlineView(80, 25, 2);
  std::string bytes;
  render(view, s, {}, bytes);
  EXPECT_EQ(bytes, "\x1b[Kthree");
  // A terminal of 3 lines: a change four rows up has scrolled away and is left alone.
  InlineRun run(80, 3);
  // The cursor ends on row 5, so three terminal lines can show only rows 3 to 5, and row 1 is out
  // of reach of a relative move. Putting the cursor back on row 5 below leaves no move to send
  // either.
  run.model.write("a\r\nb\r\nc\r\nd\r\n");
  run.flush();
  run.model.moveCursor(1, 1);
  run.model.write("A");
  run.model.moveCursor(1, 5);
  EXPECT_EQ(run.flush(), "");
}

TEST(Render, ExitPlacement) {
  struct Case {
    const char* name;
    bool fullScreen;
    Draw draw;
    std::string bytes;
  };
  const Case cases[] = {
      {"full screen: at the cursor, the rest cleared", true,
       [](Screen& s) {
         s.setCursorVisible(false);
         text(s, 1, 10, "Bye");
         // The first render leaves the terminal's hidden cursor behind "Bye" on row 10, so the
         // exit itself has to go down to row 11 before it clears the rest and shows the cursor.
         s.moveCursor(1, 11);
       },
       "\r\n\x1b[J\x1b[?25h"},
      {"inline: a fresh line after the last output", false,
       [](Screen& s) {
         s.write("Encoding\r\n");
         // The model has been on row 2, but it is rendered only once the cursor is back on row 1.
         // The terminal has no second line yet, so the exit makes it and erases it.
         s.moveCursor(10, 1);
         s.write("100%");
       },
       "\r\n\x1b[K"},
      {"inline: the cursor's blank row", false, [](Screen& s) { s.write("Usage\r\n"); }, ""},
  };
  for (const Case& c : cases) {
    Screen s;
    c.draw(s);
    TermView view = c.fullScreen ? fullScreenView(80, 25, 0x07) : inlineView(80, 25, 0);
    std::string ignored, bytes;
    render(view, s, {}, ignored);
    placeForExit(view, s, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// Random screens through the emulator: whatever the writer sends, the terminal must show
// the model, cell by cell and pen by pen.

void randomStep(Screen& s, std::mt19937& rng, bool allowWindows) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const uint8_t kAttrs[] = {0x07, 0x0F, 0x70, 0xF0, 0x8F, 0x1E, 0x04, 0x47, 0x00};
  switch (pick(0, 9)) {
    case 0:
      if (allowWindows) {
        const int l = pick(1, 80), t = pick(1, 25);
        // The second corner is picked from the first one on, so the window is valid and setWindow
        // does not ignore it.
        s.setWindow(l, t, pick(l, 80), pick(t, 25));
      }
      break;
    case 1:
      if (pick(0, 3) == 0) s.clearWindow();
      break;
    case 2:
      // In a smaller window many of these positions lie outside it, and the model then leaves the
      // cursor where it is.
      s.moveCursor(pick(1, 80), pick(1, 25));
      break;
    case 3:
      // The upper bound is the last index of kAttrs and has to change with the table.
      s.setAttribute(kAttrs[pick(0, 8)]);
      break;
    case 4:
      s.setCursorVisible(pick(0, 1));
      break;
    case 5:
      s.write("\r\n");
      break;
    // Four of the ten picks come here, so text dominates. About a quarter of its characters are
    // drawn from the whole byte range, which brings in control glyphs, bells, backspaces and line
    // feeds.
    default: {
      const int n = pick(1, 30);
      for (int i = 0; i < n; ++i)
        s.put(static_cast<uint8_t>(pick(0, 3) ? pick(32, 126) : pick(0, 255)));
    }
  }
}

TEST(Render, RandomFullScreensReachTheTerminal) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    // Seeds divisible by 3 use ASCII and those divisible by 4 no colour, so seed 12 covers both
    // together. Odd seeds fit the model's size exactly and even ones leave a margin.
    const RenderStyle style{.utf8 = seed % 3 != 0, .color = seed % 4 != 0};
    const int columns = seed % 2 ? 80 : 100, lines = seed % 2 ? 25 : 30;
    Screen model;
    Emulator term(columns, lines);
    TermView view = fullScreenView(columns, lines, model.normalAttribute());
    for (int step = 0; step < 300; ++step) {
      // Several steps go into one render, so that it has to merge changes and not just follow
      // single ones.
      for (int k = 0; k < 4; ++k) randomStep(model, rng, true);
      std::string bytes;
      render(view, model, style, bytes);
      term.feed(bytes);
      ASSERT_TRUE(term.faults.empty()) << term.faults.front();
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      expectShows(term, model, style, 0, 0, kScreenRows, where);
      ASSERT_EQ(term.cursorVisible, model.cursorVisible()) << where;
      // The position is compared only while the cursor shows, because the renderer makes no final
      // move for a hidden one.
      if (model.cursorVisible()) {
        ASSERT_EQ(term.cx, model.cursorX()) << where;
        ASSERT_EQ(term.cy, model.cursorY()) << where;
      }
    }
  }
}

TEST(Render, RandomInlineOutputLandsOnItsLines) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    const bool fromBottom = seed % 2;
    const int columns = seed % 3 ? 80 : 90, lines = 30;
    // Only the emulator is told the starting line, not the view. From the bottom line each new
    // line scrolls the terminal at once, and from the top there is room first.
    const int startLine = fromBottom ? lines - 1 : 0;
    InlineRun run(columns, lines);
    Emulator term(columns, lines, startLine);
    std::vector<Row> leftRows;  // every row as it left the model, in order
    struct Recorder : ScrollObserver {
      InlineRun* run;
      std::vector<Row>* left;
      void rowScrolledOut(const Row& row, int y) override {
        if (y == 0 && run->model.window() == Rect{}) left->push_back(row);
        // Passing the row on is essential: this observer replaces the queue, and flush() draws
        // scrolled rows from the queue alone. The queue is emptied at each flush, while leftRows
        // keeps the whole history for the checks below.
        run->queue.rowScrolledOut(row, y);
      }
    } recorder;
    recorder.run = &run;
    recorder.left = &leftRows;
    run.model.setScrollObserver(&recorder);
    for (int step = 0; step < 200; ++step) {
      const int n = std::uniform_int_distribution<int>(1, 6)(rng);
      for (int k = 0; k < n; ++k) randomStep(run.model, rng, step % 50 > 40);
      // Windows are allowed in the last nine steps of each fifty. Restoring the full one here lets
      // rows that leave the top count as output again in the next round.
      if (step % 50 == 49) run.model.setWindow(1, 1, 80, 25);
      const std::string bytes = run.flush();
      for (char final : csiFinals(bytes))
        ASSERT_TRUE(final != 'H' && final != 'J') << "an absolute move or erase inline";
      term.feed(bytes);
      ASSERT_TRUE(term.faults.empty()) << term.faults.front();
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      const int modelTop = startLine + static_cast<int>(leftRows.size());
      expectShows(term, run.model, run.style, modelTop, 0, kScreenRows, where);
      // The whole history is compared again at every step, so a later write that strays into
      // finished lines is caught. Only glyphs are compared here, not pens.
      for (std::size_t i = 0; i < leftRows.size(); ++i)
        for (int x = 0; x < std::min(columns, kScreenColumns); ++x)
          ASSERT_EQ(term.at(x, startLine + static_cast<int>(i)).glyph(),
                    glyph(leftRows[i][x].ch, run.style.utf8))
              << where << " scrolled row " << i;
      if (run.model.cursorVisible()) {
        ASSERT_EQ(term.cx, std::min(run.model.cursorX(), columns - 1)) << where;
        ASSERT_EQ(term.cy, modelTop + run.model.cursorY()) << where;
      }
    }
  }
}

}  // namespace
}  // namespace con
