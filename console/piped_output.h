// The text a pipe or a file gets for the screen model: plain UTF-8 lines, without I/O of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "console/backend.h"
#include "console/screen.h"

namespace con {

// Turns the screen model into lines of text. Until the first clear, each row is written once,
// when it is final: when it scrolls out, or at the end or the first clear. After a clear, rows that
// scroll out of a window are written as they go, and every prompt that follows a change writes the
// whole screen and then a line holding a form feed; the end writes the screen once more. A
// commit before the first clear makes the rows above the cursor's row final. After a failed
// write nothing more is written.
class PipedOutput : public ScrollObserver {
 public:
  // Takes the bytes; returns 0 or an errno value.
  using Sink = std::function<int(const char* data, std::size_t size)>;

  explicit PipedOutput(Sink sink);

  void start(Screen& screen);
  // Each returns the errno of a write that failed since the last call (told once), or 0.
  int flush(const Screen& screen, FlushReason why);
  int finish(const Screen& screen);
  // The failure of a write made while rows scrolled out, told once; 0 when there is none.
  int takeFailure() {
    const int error = failure_;
    failure_ = 0;
    return error;
  }
  void rowScrolledOut(const Row& row, int y) override;
  void windowClearing(const Screen& screen) override;

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;
  static constexpr std::size_t kMaxRowBytes = kScreenColumns * 3 + 1;

  void appendRow(const Row& row);
  void appendText(const char* text, std::size_t size);
  void snapshot(const Screen& screen, bool atEnd);
  void finalRows(const Screen& screen);
  void writeOut();

  Sink sink_;
  bool failed_ = false;
  int failure_ = 0;    // the errno of the failed write, until it is told
  int committed_ = 0;  // rows at the top written before the first clear by commitOutput
  std::size_t used_ = 0;
  std::array<char, kBufferSize> buffer_;
  // The characters of the last snapshot, to tell whether a prompt follows a change.
  std::array<std::array<uint8_t, kScreenColumns>, kScreenRows> shown_{};
  bool haveShown_ = false;
  uint64_t shownVersion_ = 0;
};

}  // namespace con
