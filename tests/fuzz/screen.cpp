// The screen model against a plain reference of the console rules, operation by operation:
// cells, cursor, window, attribute, bells, clears and the rows that scroll out.
#include "console/screen.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/screen_program.h"

namespace {

// Records what the model reports, and checks that a clear is announced while the screen
// still shows what it showed.
struct Observer : con::ScrollObserver {
  std::vector<con::Row> rows;
  std::vector<int> tops;
  const fuzz::ReferenceScreen* reference = nullptr;

  void rowScrolledOut(const con::Row& row, int y) override {
    rows.push_back(row);
    tops.push_back(y);
  }
  void windowClearing(const con::Screen& screen) override {
    for (int y = 0; y < con::kScreenRows; ++y) FUZZ_CHECK(screen.row(y) == reference->cells[y]);
  }
};

void checkSame(const con::Screen& s, const fuzz::ReferenceScreen& ref, const Observer& seen) {
  const con::Rect w = s.window();
  FUZZ_CHECK(w.left == ref.left + 1 && w.top == ref.top + 1);
  FUZZ_CHECK(w.right == ref.right + 1 && w.bottom == ref.bottom + 1);
  FUZZ_CHECK(1 <= w.left && w.left <= w.right && w.right <= con::kScreenColumns);
  FUZZ_CHECK(1 <= w.top && w.top <= w.bottom && w.bottom <= con::kScreenRows);
  // The cursor never leaves the window, and the window-relative position agrees.
  FUZZ_CHECK(s.cursorX() >= w.left - 1 && s.cursorX() <= w.right - 1);
  FUZZ_CHECK(s.cursorY() >= w.top - 1 && s.cursorY() <= w.bottom - 1);
  FUZZ_CHECK(s.cursorX() == ref.x && s.cursorY() == ref.y);
  FUZZ_CHECK(s.cursorColumn() == ref.x - ref.left + 1 && s.cursorRow() == ref.y - ref.top + 1);
  FUZZ_CHECK(s.attribute() == ref.attr && s.normalAttribute() == ref.normalAttr);
  FUZZ_CHECK(s.cursorVisible() == ref.cursorVisible);
  FUZZ_CHECK(s.bellCount() == ref.bells && s.clearCount() == ref.clears);
  for (int y = 0; y < con::kScreenRows; ++y) FUZZ_CHECK(s.row(y) == ref.cells[y]);
  FUZZ_CHECK(seen.rows.size() == ref.scrolledOut.size());
  // Rows reached through the index stay 25 distinct rows.
  std::set<const con::Row*> distinct;
  for (int y = 0; y < con::kScreenRows; ++y) distinct.insert(&s.row(y));
  FUZZ_CHECK(distinct.size() == static_cast<std::size_t>(con::kScreenRows));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t normal = in.byte();
  con::Screen screen(normal);
  fuzz::ReferenceScreen reference(normal);
  Observer seen;
  seen.reference = &reference;
  screen.setScrollObserver(&seen);

  while (!in.empty()) {
    const fuzz::Op op = fuzz::readOp(in);
    const uint64_t version = screen.version();
    const std::array<con::Row, con::kScreenRows> before = reference.cells;
    const std::size_t scrolled = reference.scrolledOut.size();
    fuzz::apply(op, screen);
    reference.apply(op);
    checkSame(screen, reference, seen);
    for (std::size_t i = scrolled; i < seen.rows.size(); ++i) {
      FUZZ_CHECK(seen.rows[i] == reference.scrolledOut[i]);
      FUZZ_CHECK(seen.tops[i] == reference.top);
    }
    // A change of any cell raises the version: the piped writer relies on it.
    if (before != reference.cells) FUZZ_CHECK(screen.version() > version);
    FUZZ_CHECK(screen.version() >= version);
  }
  return 0;
}
