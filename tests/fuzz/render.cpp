// The terminal's diff writer, full-screen: a program of screen operations, renders and
// resizes, its bytes played on the tests' terminal emulator, which must find no fault in them
// (only glyphs, cursor moves, erases in the default pen, colours, the bell) and must then show
// the model, cell by cell and pen by pen.
#include "console/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/testing/terminal_emulator.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/screen_program.h"

namespace {

enum Extra { kRender, kResize, kExtraKinds };
constexpr int kRenderOp = static_cast<int>(fuzz::OpKind::Count) + kRender;
constexpr int kResizeOp = static_cast<int>(fuzz::OpKind::Count) + kResize;

using Emulator = con::testing::TerminalEmulator;

// Plays bytes on the terminal, which must take every one of them.
void play(Emulator& term, std::string_view bytes) {
  term.feed(bytes);
  FUZZ_CHECK(term.faults.empty());
}

// The terminal shows the model in its top-left 80 by 25 cells and nothing elsewhere.
void checkShows(const Emulator& term, int columns, int lines, const con::Screen& model,
                const con::RenderStyle& style) {
  const Emulator::Cell blank;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < columns; ++x) {
      const Emulator::Cell& got = term.at(x, term.top + y);
      if (x >= con::kScreenColumns || y >= con::kScreenRows) {
        FUZZ_CHECK(got == blank);
        continue;
      }
      const con::Cell& c = model.at(x, y);
      // A blank in the normal attribute is the terminal's own blank, whatever its
      // intensity: bold on a blank shows nothing.
      if (c == con::Cell{' ', model.normalAttribute()} && got == blank) continue;
      FUZZ_CHECK(got.glyph() == con::glyph(c.ch, style.utf8));
      FUZZ_CHECK(got.pen == con::penFor(c.attr, model.normalAttribute(), style.color));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t normal = in.byte();
  const uint8_t flags = in.byte();
  const con::RenderStyle style{(flags & 1) == 0, (flags & 2) == 0};
  int columns = con::kScreenColumns + in.byte() % 4 * 20;
  int lines = con::kScreenRows + in.byte() % 3 * 10;

  con::Screen model(normal);
  auto term = std::make_unique<Emulator>(columns, lines);
  term->erasesInDefaultPen = true;
  uint64_t bellsDue = 0, modelBells = 0;  // one bell a render that follows new ones
  con::TermView view;
  std::string out;
  con::beginFullScreen(view, columns, lines, model.normalAttribute(), out);
  play(*term, out);

  while (!in.empty()) {
    const fuzz::Op op = fuzz::readOp(in, kExtraKinds);
    if (op.kind == kResizeOp) {
      // A new window size: the terminal is cleared and drawn again, as after SIGWINCH.
      columns = con::kScreenColumns + in.byte() % 4 * 20;
      lines = con::kScreenRows + in.byte() % 3 * 10;
      const bool shown = term->cursorVisible;
      const uint64_t bells = term->bells;
      term = std::make_unique<Emulator>(columns, lines);
      term->erasesInDefaultPen = true;
      term->bells = bells;
      if (!shown) play(*term, "\x1b[?25l");
      out.clear();
      con::beginFullScreen(view, columns, lines, model.normalAttribute(), out);
      play(*term, out);
      continue;
    }
    if (op.kind != kRenderOp) {
      fuzz::apply(op, model);
      continue;
    }
    const bool placeCursor = in.byte() & 1;
    out.clear();
    con::render(view, model, style, out, placeCursor);
    play(*term, out);
    checkShows(*term, columns, lines, model, style);
    FUZZ_CHECK(term->cursorVisible == model.cursorVisible());
    if (placeCursor && model.cursorVisible())
      FUZZ_CHECK(term->cx == model.cursorX() && term->cy - term->top == model.cursorY());
    if (model.bellCount() > modelBells) ++bellsDue;
    modelBells = model.bellCount();
    FUZZ_CHECK(term->bells == bellsDue);
    // Nothing changed: nothing to send but, at most, the cursor's way back.
    std::string again;
    con::render(view, model, style, again, placeCursor);
    FUZZ_CHECK(again.empty());
  }

  // At exit the cursor shows and stands on the model's; below it the terminal is blank.
  out.clear();
  con::placeForExit(view, model, out);
  play(*term, out);
  FUZZ_CHECK(term->cursorVisible);
  FUZZ_CHECK(term->cx == model.cursorX() && term->cy - term->top == model.cursorY());
  for (int y = model.cursorY() + 1; y < lines; ++y)
    for (int x = 0; x < columns; ++x) FUZZ_CHECK(term->at(x, term->top + y) == Emulator::Cell{});
  return 0;
}
