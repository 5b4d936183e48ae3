// The piped writer: a program of screen operations, prompts and flushes, its text compared
// byte for byte with a plain reference of the pipe rules, and checked for anything a pipe
// must never carry (escape and other control bytes, bad UTF-8, trailing blanks).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/cp437.h"
#include "console/piped_output.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/screen_program.h"

namespace {

enum Extra { kFlush, kFailSink, kExtraKinds };
constexpr int kFlushOp = static_cast<int>(fuzz::OpKind::Count) + kFlush;
constexpr int kFailOp = static_cast<int>(fuzz::OpKind::Count) + kFailSink;

using Chars = std::array<std::array<uint8_t, con::kScreenColumns>, con::kScreenRows>;

std::string rowText(const con::Row& row) {
  int end = con::kScreenColumns;
  while (end > 0 && (row[end - 1].ch == ' ' || row[end - 1].ch == 0)) --end;
  std::string text;
  for (int x = 0; x < end; ++x) text += con::cp437ToUtf8(row[x].ch);
  return text + "\n";
}

bool blankRow(const con::Row& row) {
  return rowText(row) == "\n";
}

// The rules: before the first clear each row once, when it scrolls out or at the end (the
// cursor's row only when it holds something, and nothing below it lost); after a clear the
// rows that scroll out, the whole screen and a form feed at every prompt after a change, and
// the screen without its empty last rows at the end.
struct ReferencePipe {
  std::string out;
  bool cleared = false;
  bool shownAny = false;
  Chars shown{};

  void finalRows(const fuzz::ReferenceScreen& s) {
    int last = s.y;
    if (blankRow(s.cells[last])) --last;
    for (int y = con::kScreenRows - 1; y > last; --y)
      if (!blankRow(s.cells[y])) last = y;
    for (int y = 0; y <= last; ++y) out += rowText(s.cells[y]);
  }
  void prompt(const fuzz::ReferenceScreen& s) {
    if (!cleared) return;
    Chars now{};
    for (int y = 0; y < con::kScreenRows; ++y)
      for (int x = 0; x < con::kScreenColumns; ++x) now[y][x] = s.cells[y][x].ch;
    if (shownAny && now == shown) return;
    for (const con::Row& row : s.cells) out += rowText(row);
    out += "\f\n";
    shown = now;
    shownAny = true;
  }
  void end(const fuzz::ReferenceScreen& s) {
    if (!cleared) return finalRows(s);
    int rows = con::kScreenRows;
    while (rows > 0 && blankRow(s.cells[rows - 1])) --rows;
    for (int y = 0; y < rows; ++y) out += rowText(s.cells[y]);
  }
};

// What no pipe may carry, whatever the screen held.
void checkText(std::string_view text) {
  std::set<std::string_view> glyphs;
  for (int code = 0; code < 256; ++code)
    glyphs.insert(con::cp437ToUtf8(static_cast<uint8_t>(code)));
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '\n') {
      const std::string_view line = text.substr(lineStart, i - lineStart);
      FUZZ_CHECK(line.empty() || line.back() != ' ');
      FUZZ_CHECK(line.find('\f') == std::string_view::npos || line == "\f");
      lineStart = ++i;
      continue;
    }
    if (b == '\f') {
      ++i;
      continue;
    }
    FUZZ_CHECK(b >= 0x20 && b != 0x7f);  // no escape or other control byte
    const std::size_t length = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
    FUZZ_CHECK(i + length <= text.size());
    FUZZ_CHECK(glyphs.count(text.substr(i, length)) == 1);  // one glyph of the character set
    i += length;
  }
  FUZZ_CHECK(lineStart == text.size());  // every line ends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t normal = in.byte();
  std::string out;
  bool failNext = false, failed = false;
  con::PipedOutput output([&](const char* bytes, std::size_t n) {
    FUZZ_CHECK(!failed);  // nothing is written after a failure
    if (failNext) {
      failed = true;
      return EPIPE;
    }
    out.append(bytes, n);
    return 0;
  });
  // A failed write is told once, as the errno of the sink.
  auto stopped = [&](int error) {
    FUZZ_CHECK(error == 0 || (error == EPIPE && failed));
    return error != 0;
  };

  con::Screen screen(normal);
  fuzz::ReferenceScreen reference(normal);
  ReferencePipe pipe;
  output.start(screen);
  bool ended = false;
  while (!in.empty() && !ended) {
    const fuzz::Op op = fuzz::readOp(in, kExtraKinds);
    if (op.kind == kFailOp) {
      failNext = true;
      continue;
    }
    if (op.kind == kFlushOp) {
      const auto why = static_cast<con::FlushReason>(in.byte() % 5);
      if (why == con::FlushReason::KeyWait || why == con::FlushReason::LineInput)
        pipe.prompt(reference);
      ended = stopped(output.flush(screen, why));
      if (!ended) FUZZ_CHECK(out == pipe.out);  // a flush writes everything so far
      continue;
    }
    if (static_cast<fuzz::OpKind>(op.kind) == fuzz::OpKind::ClearWindow && !pipe.cleared) {
      pipe.finalRows(reference);
      pipe.cleared = true;
    }
    const std::size_t scrolled = reference.scrolledOut.size();
    fuzz::apply(op, screen);
    reference.apply(op);
    for (std::size_t i = scrolled; i < reference.scrolledOut.size(); ++i)
      pipe.out += rowText(reference.scrolledOut[i]);
    FUZZ_CHECK(pipe.out.compare(0, out.size(), out) == 0);
    ended = stopped(output.takeFailure());
  }
  if (ended) {
    // The program ends here; what was written is what the rules gave up to that point.
    FUZZ_CHECK(pipe.out.compare(0, out.size(), out) == 0);
    FUZZ_CHECK(output.finish(screen) == 0);
  } else {
    pipe.end(reference);
    if (stopped(output.finish(screen)))
      FUZZ_CHECK(pipe.out.compare(0, out.size(), out) == 0);
    else
      FUZZ_CHECK(out == pipe.out);
  }
  checkText(out);
  return 0;
}
