/*
 * Drives a screen model and a painter by hand and compares the exact bytes the painter appends.
 * Text goes into the model, rows that leave its top reach the painter through an observer, and a
 * paint, suspend or finish then yields the bytes to check. The table cases each start from a fresh
 * pair, so state such as a shown notice or full-screen mode builds up only within one case.
 */
#include "console/painter.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"

namespace con {
namespace {

// The painter: which bytes the terminal gets for inline and full-screen output, a small
// terminal, a resize, a stop and the end.

struct Paint {
  Screen model;
  TerminalPainter painter;
  // The painter is no scroll observer itself and needs the model with each row, so this adapter
  // sits between the two and keeps the painter's answer.
  struct Forward : ScrollObserver {
    Paint* p = nullptr;
    bool full = false;  // the painter last said its pending bytes are to be written now
    void rowScrolledOut(const Row& row, int y) override {
      full = p->painter.rowScrolledOut(p->model, row, y);
    }
  } forward;

  Paint(int columns, int lines) : painter(columns, lines, RenderStyle{}) {
    // The adapter points back at this object and the model is handed the adapter's address, so a
    // Paint must stay where it was built: a copy would still refer to the first one.
    forward.p = this;
    model.setScrollObserver(&forward);
  }
  std::string paint() {
    std::string out;
    painter.paint(model, out);
    return out;
  }
};

TEST(TerminalPainter, BytesForEachSituation) {
  struct Case {
    const char* name;
    int columns, lines;
    std::function<std::string(Paint&)> steps;  // the bytes of the last step
    std::string bytes;
  };
  const Case cases[] = {
      {"inline text at the cursor", 80, 25,
       [](Paint& p) {
         p.model.write("Usage\r\n");
         return p.paint();
       },
       "\x1b[KUsage\r\n\x1b[K"},
      {"the first clear takes the screen", 100, 30,
       [](Paint& p) {
         p.model.write("Loading\r\n");
         p.paint();
         p.model.clearWindow();
         p.model.write("Menu");
         return p.paint();
       },
       "\x1b[H\x1b[2JMenu"},
      {"a small terminal shows the notice once", 79, 24,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Menu");
         // Stored before the second paint because the operands of + have no fixed order of
         // evaluation. Nothing follows the "|" in the expected bytes: the changed model is not
         // drawn while the notice stands.
         std::string first = p.paint();
         p.model.write(" more");
         return first + "|" + p.paint();
       },
       "\x1b[m\x1b[H\x1b[2J\x1b[?25lPlease make the terminal at least 80 x 25 (it is 79 x 24).|"},
      {"back to 80 by 25: the screen again", 79, 24,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Menu");
         p.paint();
         // The notice hid the cursor, so the repaint at full size ends by showing it again.
         p.painter.resize(80, 25);
         return p.paint();
       },
       "\x1b[H\x1b[2JMenu\x1b[?25h"},
      {"a resize repaints a full screen", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         // Row 3 counts from 1, which is why two line feeds from the home position precede the
         // text.
         p.model.moveCursor(1, 3);
         p.model.write("Menu");
         p.paint();
         p.painter.resize(90, 30);
         return p.paint();
       },
       "\x1b[H\x1b[2J\n\nMenu\x1b[?25h"},
      {"inline after a resize: the line again on a fresh one", 80, 25,
       [](Paint& p) {
         // Only the cursor's row is drawn again after the resize; the finished row above it stays
         // as the terminal has it.
         p.model.write("Encoding\r\nEnter Password : ");
         p.paint();
         p.painter.resize(60, 20);
         return p.paint();
       },
       "\x1b[m\r\n\x1b[KEnter Password : \x1b[?25h"},
      {"inline stop: a fresh line; after fg the line where the shell left the cursor", 80, 25,
       [](Paint& p) {
         p.model.write("Enter Password : ");
         p.paint();
         std::string out;
         p.painter.suspend(p.model, out);
         p.painter.resume();
         return out + "|" + p.paint();
       },
       "\r\n\x1b[K|\x1b[m\r\x1b[KEnter Password : \x1b[?25h"},
      {"full-screen stop: below the 80 by 25 area", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.setCursorVisible(false);
         p.model.write("Menu");
         p.paint();
         std::string out;
         p.painter.suspend(p.model, out);
         return out;
       },
       "\x1b[25H\r\n\x1b[?25h"},
      {"the end of a full screen: cursor shown below the last line", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.setCursorVisible(false);
         // No paint comes before the end here, so finish itself has to clear the terminal and draw
         // the text.
         p.model.write("Bye\r\n");
         std::string out;
         p.painter.finish(p.model, out);
         return out;
       },
       "\x1b[H\x1b[2J\x1b[?25lBye\r\n\x1b[J\x1b[?25h"},
      {"the end on a small terminal: what fits, no notice", 40, 10,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Bye\r\n");
         p.paint();
         std::string out;
         p.painter.finish(p.model, out);
         return out;
       },
       "\x1b[H\x1b[2JBye\x1b[?25h\r\n\x1b[J"},
      {"many rows scroll out between paints: every one drawn", 80, 25,
       [](Paint& p) {
         // Of 100 line ends on 25 rows, 24 move the cursor down and 76 scroll a row out; the paint
         // must draw those 76 and the 24 still in the model.
         for (int i = 0; i < 100; ++i) p.model.write("x\r\n");
         const std::string out = p.paint();
         return std::to_string(std::count(out.begin(), out.end(), 'x'));
       },
       "100"},
  };
  for (const Case& c : cases) {
    Paint p(c.columns, c.lines);
    EXPECT_EQ(c.steps(p), c.bytes) << c.name;
  }
}

// A program that streams output without a paint between keeps a bounded amount of bytes: the
// painter says when they are to be written, and says it no more once they are taken.
TEST(TerminalPainter, ScrolledOutBytesAreBounded) {
  Paint p(80, 25);
  const std::string line = std::string(78, 'x') + "\r\n";
  int rows = 0;
  // The cap ends the loop if the painter never asks for a write; 5000 lines of 80 bytes are far
  // beyond the limit tested.
  while (!p.forward.full && rows < 5000) {
    p.model.write(line);
    ++rows;
  }
  ASSERT_TRUE(p.forward.full) << rows << " rows";
  std::string out;
  p.painter.takePending(out);
  // The request has to come with the row that crosses 32768 bytes: one more line of 80 bytes and
  // 16 to spare put the upper bound at 32864.
  EXPECT_GT(out.size(), 32u * 1024);
  EXPECT_LT(out.size(), 32u * 1024 + line.size() + 16);
  // The model is full by now, so this line scrolls a row out and the painter's answer is renewed;
  // otherwise the old true would remain.
  p.model.write(line);
  EXPECT_FALSE(p.forward.full);
  // Every row is drawn once, whether taken early or by the paint.
  out += p.paint();
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 78 * (rows + 1));
}

TEST(TerminalPainter, NoticeFitsTheTerminal) {
  EXPECT_EQ(smallTerminalNotice(79, 24),
            "Please make the terminal at least 80 x 25 (it is 79 x 24).");
  // The notice is cut at the terminal's width, here after 20 characters.
  EXPECT_EQ(smallTerminalNotice(20, 5), "Please make the term");
}

}  // namespace
}  // namespace con
