// The console on pipes and files: plain UTF-8 text made from the screen model, and input
// bytes read as typed keys.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/backend.h"
#include "console/piped_output.h"
#include "console/screen.h"

namespace con {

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
  int endOfInputExitCode() const override { return inputIsTerminal_ ? kHangUpExitCode : 255; }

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
