// The console on a real terminal: raw keys through termios, the screen model drawn by
// difference, and the terminal left as it was found on every way out.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/painter.h"
#include "console/screen.h"

namespace con {

// Input and output are one terminal, and TERM does not say it cannot show this.
bool terminalUsable(int inputFd, int outputFd, std::string_view term);

class TerminalBackend : public Backend, private ScrollObserver {
 public:
  explicit TerminalBackend(int inputFd = 0, int outputFd = 1);
  ~TerminalBackend() override;

  void start(Screen& screen) override;
  WriteResult flush(const Screen& screen, FlushReason why) override;
  WriteResult finish(const Screen& screen, int exitCode) override;
  WriteResult takeWriteFailure() override;
  int readByte(int timeoutMs) override;
  bool interactive() const override { return true; }
  int keyboardFd() const override { return inputFd_; }
  int64_t nowMs() override;
  int64_t coarseNowMs() override;
  void sleepMs(int ms) override;
  bool takeBreakRequest() override;
  int endOfInputExitCode() const override { return kHangUpExitCode; }
  bool screenHidden() const override { return painter_.showsNotice(); }

 private:
  void rowScrolledOut(const Row& row, int y) override;

  bool enterRawMode();
  void leaveRawMode();
  void undoAll();
  // Acts on a stop, a continue or a resize that arrived; true if any did.
  bool handleSignals();
  void suspend(bool fromKeyboard);
  void querySize(int& columns, int& lines) const;
  // The terminal's size as last seen, told to the painter and to the growth below.
  void takeSize();
  // A terminal smaller than the screen when it first shows it is asked once to grow; the
  // undo asks it back to its old size, if it grew as asked and the user has not resized it.
  void askToGrow(std::string& out);
  void undoGrowth();
  std::string emergencyBytes() const;
  void paintNow();
  void send(std::string& bytes);

  int inputFd_, outputFd_;
  Screen* screen_ = nullptr;
  TerminalPainter painter_;
  termios saved_{};
  bool raw_ = false;
  // What was switched on, each with its undo, run in reverse on the way out.
  std::vector<std::function<void()>> undo_;
  bool outputDead_ = false;  // a failed write or a hangup: nothing more is written
  bool hungUp_ = false;      // the terminal is gone: nothing more is read
  WriteResult failure_;      // the failed write or the hangup, until it is told
  int64_t lastWriteMs_ = -1;
  enum class Growth { Undecided, Asked, Grown, Settled };
  Growth growth_ = Growth::Undecided;
  int columns_ = 0, lines_ = 0;            // the size last seen
  int oldColumns_ = 0, oldLines_ = 0;      // before the request
  int askedColumns_ = 0, askedLines_ = 0;  // what it asked for
  std::size_t inputStart_ = 0, inputEnd_ = 0;
  uint8_t input_[256];
};

}  // namespace con
