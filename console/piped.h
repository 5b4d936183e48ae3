// The console on pipes and files: plain UTF-8 text made from the screen model, and input
// bytes read as typed keys.
#pragma once

#include <termios.h>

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

// Standard input and output when they are not one terminal. When standard input is a
// terminal (output redirected), it is read key by key without echo, and keyPending sees it;
// a stop gives the terminal back as it was and `fg` takes it again, and so does a crash.
class PipedBackend : public Backend {
 public:
  explicit PipedBackend(int inputFd = 0, int outputFd = 1);

  void start(Screen& screen) override;
  WriteResult flush(const Screen& screen, FlushReason why) override;
  WriteResult finish(const Screen& screen, int exitCode) override;
  WriteResult takeWriteFailure() override { return {output_.takeFailure()}; }
  int readByte(int timeoutMs) override;
  bool interactive() const override { return inputIsTerminal_; }
  int64_t nowMs() override;
  int64_t coarseNowMs() override;
  void sleepMs(int ms) override;
  bool takeBreakRequest() override;
  int inputError() const override { return inputError_; }
  int endOfInputExitCode() const override { return inputIsTerminal_ ? 129 : 255; }

 private:
  int readRawByte(int timeoutMs);
  void takeKeysOneByOne();
  // Acts on a stop or a continue that arrived while the terminal is in key mode.
  void handleStopAndContinue();

  int inputFd_, outputFd_;
  bool inputIsTerminal_ = false;
  bool terminalChanged_ = false;
  termios savedTerminal_{};
  bool inputEnded_ = false;
  int inputError_ = 0;
  int lastByte_ = -1;  // the last input byte read, -1 before the first
  std::size_t inputStart_ = 0, inputEnd_ = 0;
  std::array<uint8_t, 4096> input_;
  PipedOutput output_;
};

}  // namespace con
