// The terminal's diff writer, full-screen: a program of screen operations, renders and
// resizes, its bytes played on a small terminal emulator that accepts only what a terminal
// may be sent (glyphs, cursor moves, erases, colours, the bell) and must then show the model,
// cell by cell and pen by pen.
#include "console/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/screen_program.h"

namespace {

enum Extra { kRender, kResize, kExtraKinds };
constexpr int kRenderOp = static_cast<int>(fuzz::OpKind::Count) + kRender;
constexpr int kResizeOp = static_cast<int>(fuzz::OpKind::Count) + kResize;

// A glyph's UTF-8 (or ASCII) bytes packed into a word, first byte lowest.
uint32_t packed(std::string_view bytes) {
  uint32_t word = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) word = word << 8 | static_cast<uint8_t>(bytes[i]);
  return word;
}

struct TermCell {
  uint32_t glyph = ' ';
  con::Pen pen;
  friend bool operator==(const TermCell&, const TermCell&) = default;
};

// A terminal of the xterm kind, as far as the writer uses one.
class Emulator {
 public:
  Emulator(int columns, int lines, uint64_t bells)
      : columns_(columns),
        lines_(lines),
        cells_(lines, std::vector<TermCell>(columns)),
        bells_(bells) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b == '\r') {
        x_ = 0, wrap_ = false, ++i;
      } else if (b == '\n') {
        lineFeed(), wrap_ = false, ++i;
      } else if (b == '\b') {
        if (x_ > 0) --x_;
        wrap_ = false, ++i;
      } else if (b == '\a') {
        ++bells_, ++i;
      } else {
        FUZZ_CHECK(b >= 0x20 && b != 0x7f);  // no other control byte, ever
        std::size_t length = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
        FUZZ_CHECK(b < 0x80 || b >= 0xc2);
        FUZZ_CHECK(i + length <= bytes.size());
        print(packed(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  const TermCell& at(int x, int y) const { return cells_[y][x]; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool cursorShown() const { return cursorShown_; }
  uint64_t bells() const { return bells_; }

 private:
  void lineFeed() {
    if (y_ < lines_ - 1) {
      ++y_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(columns_, TermCell{' ', pen_});
  }

  void print(uint32_t glyph) {
    if (wrap_) {
      x_ = 0;
      lineFeed();
      wrap_ = false;
    }
    cells_[y_][x_] = TermCell{glyph, pen_};
    if (x_ == columns_ - 1)
      wrap_ = true;
    else
      ++x_;
  }

  void erase(int y, int from, int to) {
    FUZZ_CHECK(pen_ == con::Pen{});  // erased cells take the pen: the default one
    for (int x = from; x < to; ++x) cells_[y][x] = TermCell{};
  }

  // The sequence that starts at bytes[i] (an Esc); the index after it.
  std::size_t sequence(std::string_view bytes, std::size_t i) {
    FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '[');
    std::size_t j = i + 2;
    const bool priv = j < bytes.size() && bytes[j] == '?';
    if (priv) ++j;
    std::vector<int> params(1, -1);
    for (; j < bytes.size(); ++j) {
      const char c = bytes[j];
      if (c >= '0' && c <= '9') {
        params.back() = (params.back() < 0 ? 0 : params.back()) * 10 + (c - '0');
        FUZZ_CHECK(params.back() < 10000);
      } else if (c == ';') {
        params.push_back(-1);
      } else {
        break;
      }
    }
    FUZZ_CHECK(j < bytes.size());
    const char final = bytes[j];
    auto param = [&](std::size_t k, int fallback) {
      return k < params.size() && params[k] >= 0 ? params[k] : fallback;
    };
    const int n = std::max(1, param(0, 1));
    wrap_ = false;
    if (priv) {
      FUZZ_CHECK(params.size() == 1 && params[0] == 25 && (final == 'h' || final == 'l'));
      cursorShown_ = final == 'h';
      return j + 1;
    }
    switch (final) {
      case 'H':
        y_ = std::min(lines_, std::max(1, param(0, 1))) - 1;
        x_ = std::min(columns_, std::max(1, param(1, 1))) - 1;
        break;
      case 'A':
        y_ = std::max(0, y_ - n);
        break;
      case 'B':
        y_ = std::min(lines_ - 1, y_ + n);
        break;
      case 'C':
        x_ = std::min(columns_ - 1, x_ + n);
        break;
      case 'D':
        x_ = std::max(0, x_ - n);
        break;
      case 'K':
        FUZZ_CHECK(param(0, 0) == 0);
        erase(y_, x_, columns_);
        break;
      case 'J':
        if (param(0, 0) == 2) {
          for (int y = 0; y < lines_; ++y) erase(y, 0, columns_);
        } else {
          FUZZ_CHECK(param(0, 0) == 0);
          erase(y_, x_, columns_);
          for (int y = y_ + 1; y < lines_; ++y) erase(y, 0, columns_);
        }
        break;
      case 'm':
        for (std::size_t k = 0; k < params.size(); ++k) sgr(param(k, 0));
        break;
      default:
        FUZZ_CHECK(!"an escape sequence the writer has no use for");
    }
    return j + 1;
  }

  void sgr(int code) {
    if (code == 0)
      pen_ = con::Pen{};
    else if (code == 1 || code == 22)
      pen_.bold = code == 1;
    else if (code == 5 || code == 25)
      pen_.blink = code == 5;
    else if (code == 7 || code == 27)
      pen_.reverse = code == 7;
    else if (code >= 30 && code <= 37)
      pen_.fg = static_cast<int8_t>(code - 30);
    else if (code >= 90 && code <= 97)
      pen_.fg = static_cast<int8_t>(code - 90 + 8);
    else if (code == 39)
      pen_.fg = -1;
    else if (code >= 40 && code <= 47)
      pen_.bg = static_cast<int8_t>(code - 40);
    else if (code == 49)
      pen_.bg = -1;
    else
      FUZZ_CHECK(!"an SGR code the writer has no use for");
  }

  int columns_, lines_;
  std::vector<std::vector<TermCell>> cells_;
  int x_ = 0, y_ = 0;
  bool wrap_ = false;  // the last column was written: the next glyph goes on the next line
  con::Pen pen_;
  bool cursorShown_ = true;
  uint64_t bells_ = 0;
};

// The terminal shows the model in its top-left 80 by 25 cells and nothing elsewhere.
void checkShows(const Emulator& term, int columns, int lines, const con::Screen& model,
                const con::RenderStyle& style) {
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < columns; ++x) {
      TermCell want;
      const TermCell& got = term.at(x, y);
      if (x < con::kScreenColumns && y < con::kScreenRows) {
        const con::Cell& c = model.at(x, y);
        want.glyph = packed(con::glyph(c.ch, style.utf8));
        want.pen = con::penFor(c.attr, model.normalAttribute(), style.color);
        // A blank in the normal attribute is the terminal's own blank, whatever its
        // intensity: bold on a blank shows nothing.
        if (c == con::Cell{' ', model.normalAttribute()} && got == TermCell{}) continue;
      }
      FUZZ_CHECK(got == want);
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
  auto term = std::make_unique<Emulator>(columns, lines, 0);
  uint64_t bellsDue = 0, modelBells = 0;  // one bell a render that follows new ones
  con::TermView view;
  std::string out;
  con::beginFullScreen(view, columns, lines, model.normalAttribute(), out);
  term->feed(out);

  while (!in.empty()) {
    const fuzz::Op op = fuzz::readOp(in, kExtraKinds);
    if (op.kind == kResizeOp) {
      // A new window size: the terminal is cleared and drawn again, as after SIGWINCH.
      columns = con::kScreenColumns + in.byte() % 4 * 20;
      lines = con::kScreenRows + in.byte() % 3 * 10;
      const bool shown = term->cursorShown();
      term = std::make_unique<Emulator>(columns, lines, term->bells());
      if (!shown) term->feed("\x1b[?25l");
      out.clear();
      con::beginFullScreen(view, columns, lines, model.normalAttribute(), out);
      term->feed(out);
      continue;
    }
    if (op.kind != kRenderOp) {
      fuzz::apply(op, model);
      continue;
    }
    const bool placeCursor = in.byte() & 1;
    out.clear();
    con::render(view, model, style, out, placeCursor);
    term->feed(out);
    checkShows(*term, columns, lines, model, style);
    FUZZ_CHECK(term->cursorShown() == model.cursorVisible());
    if (placeCursor && model.cursorVisible())
      FUZZ_CHECK(term->x() == model.cursorX() && term->y() == model.cursorY());
    if (model.bellCount() > modelBells) ++bellsDue;
    modelBells = model.bellCount();
    FUZZ_CHECK(term->bells() == bellsDue);
    // Nothing changed: nothing to send but, at most, the cursor's way back.
    std::string again;
    con::render(view, model, style, again, placeCursor);
    FUZZ_CHECK(again.empty());
  }

  // At exit the cursor shows and stands on the model's; below it the terminal is blank.
  out.clear();
  con::placeForExit(view, model, out);
  term->feed(out);
  FUZZ_CHECK(term->cursorShown());
  FUZZ_CHECK(term->x() == model.cursorX() && term->y() == model.cursorY());
  for (int y = model.cursorY() + 1; y < lines; ++y)
    for (int x = 0; x < columns; ++x) FUZZ_CHECK(term->at(x, y) == TermCell{});
  return 0;
}
