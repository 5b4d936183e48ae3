// The line input on the headless backend: typed bytes in, lines out, compared with a plain
// reference of the editing keys; the echo on the screen and the silence of a password.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/testing/headless.h"
#include "tests/fuzz/support/fuzz_input.h"

namespace {

constexpr std::size_t kMaxLengths[8] = {0, 1, 6, 26, 125, 126, 127, 255};

struct Prompt {
  bool password = false;
  std::size_t maxLength = 255;
  int column = 1, row = 1;  // where the cursor stands when it starts
};

// What a prompt gives by the reference rules.
struct Expected {
  std::string typed;       // the whole line typed (at most 126 characters)
  std::size_t widest = 0;  // the most characters the line held at any time
};

// The keys as readKey gives them, batched by the input byte that completed them; the batch
// holding a Ctrl-C ends the run before any of its keys is read. The end of input is the last
// batch.
std::vector<int> readableKeys(const std::string& bytes, bool* interrupted) {
  con::KeyDecoder decoder;
  std::vector<int> keys;
  *interrupted = false;
  std::vector<con::Key> batch;
  auto take = [&] {
    for (const con::Key& k : batch)
      if (k.ch == 3) *interrupted = true;
    if (*interrupted) return false;
    for (const con::Key& k : batch) {
      keys.push_back(k.ch);
      if (k.ch == 0) keys.push_back(k.scan);
    }
    batch.clear();
    return true;
  };
  for (char c : bytes) {
    decoder.feed(static_cast<uint8_t>(c), 0, batch);
    if (!take()) return keys;
  }
  decoder.finish(batch);
  take();
  return keys;
}

// Edits one line from keys[*next...]; false when the keys run out before Enter. enterAtEnd:
// piped input that simply ends, where a line in progress is still that line.
bool editLine(const std::vector<int>& keys, std::size_t* next, const std::string& previous,
              bool enterAtEnd, Expected* out) {
  std::string& line = out->typed;
  auto add = [&](int c) {
    if (line.size() < con::kLineInputMax) line.push_back(static_cast<char>(c));
    if (line.size() > out->widest) out->widest = line.size();
  };
  while (*next < keys.size()) {
    const int key = keys[(*next)++];
    switch (key) {
      case 0:
        if (*next == keys.size()) return false;
        ++*next;  // a special key does nothing
        break;
      case 13:
        return true;
      case 8:
      case 19:
        if (!line.empty()) line.pop_back();
        break;
      case 27:
      case 1:
        line.clear();
        break;
      case 4:
        if (line.size() < previous.size()) add(static_cast<uint8_t>(previous[line.size()]));
        break;
      case 6:
        while (line.size() < previous.size() && line.size() < con::kLineInputMax)
          add(static_cast<uint8_t>(previous[line.size()]));
        break;
      default:
        if (key >= 32) add(key);
        break;
    }
  }
  return enterAtEnd && !line.empty();
}

std::string cellsFrom(const con::Screen& s, int start, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const int p = start + static_cast<int>(i);
    text.push_back(static_cast<char>(s.at(p % con::kScreenColumns, p / con::kScreenColumns).ch));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  const bool interactive = flags & 1;
  std::vector<Prompt> prompts((flags >> 1) % 4 + 1);
  for (Prompt& p : prompts) {
    const uint8_t kind = in.byte();
    p.password = kind & 1;
    p.maxLength = kMaxLengths[(kind >> 1) & 7];
    p.column = in.range(1, con::kScreenColumns);
    p.row = in.range(1, con::kScreenRows);
  }
  // An Enter first empties the previous line that an earlier run left.
  const std::string typed = "\r" + std::string(in.rest());

  // The reference: every prompt that the keys complete, in order.
  bool interrupted = false;
  const std::vector<int> keys = readableKeys(typed, &interrupted);
  std::vector<Expected> expected;
  {
    std::size_t next = 0;
    std::string previous;
    // A Ctrl-C ends the run where the keys stop; a person's keyboard gives no Enter at the end.
    const bool enterAtEnd = !interactive && !interrupted;
    Expected first;
    editLine(keys, &next, previous, enterAtEnd, &first);
    for (const Prompt& p : prompts) {
      Expected e;
      if (!editLine(keys, &next, previous, enterAtEnd, &e)) break;
      if (!p.password) previous = e.typed;
      expected.push_back(e);
    }
  }

  con::HeadlessBackend backend(interactive);
  backend.recordFlushes(false);
  backend.type(typed);
  std::vector<std::string> got;
  const int code = con::run(backend, [&] {
    con::readLine();
    for (const Prompt& p : prompts) {
      con::moveCursor(p.column, p.row);
      const con::Screen before = con::screen();
      const int start = before.cursorY() * con::kScreenColumns + before.cursorX();
      const std::string line =
          p.password ? con::readPassword(p.maxLength) : con::readLine(p.maxLength);
      const std::size_t index = got.size();
      got.push_back(line);
      FUZZ_CHECK(index < expected.size());
      const Expected& e = expected[index];
      FUZZ_CHECK(line == e.typed.substr(0, p.maxLength));
      for (char c : line) FUZZ_CHECK(static_cast<uint8_t>(c) >= 32);
      const con::Screen& after = con::screen();
      const bool scrolled = start + e.widest >= con::kScreenColumns * con::kScreenRows ||
                            (start + e.typed.size()) / con::kScreenColumns >= con::kScreenRows - 1;
      if (p.password && p.row < con::kScreenRows) {
        // Nothing of a password is shown, not even for a moment.
        for (int y = 0; y < con::kScreenRows; ++y) FUZZ_CHECK(after.row(y) == before.row(y));
      } else if (!p.password && !scrolled) {
        // The echo holds the line, and what was erased is blank again.
        FUZZ_CHECK(cellsFrom(after, start, e.typed.size()) == e.typed);
        FUZZ_CHECK(
            cellsFrom(after, start + static_cast<int>(e.typed.size()), e.widest - e.typed.size()) ==
            std::string(e.widest - e.typed.size(), ' '));
      }
    }
    return 0;
  });

  if (!interactive || !interrupted) FUZZ_CHECK(got.size() == expected.size());
  FUZZ_CHECK(got.size() <= expected.size());
  FUZZ_CHECK(code == (got.size() == prompts.size() ? 0 : 255));
  return 0;
}
