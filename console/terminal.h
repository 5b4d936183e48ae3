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
#include "console/render.h"
#include "console/screen.h"

namespace con {

// The text shown in place of a full-screen program while the terminal is too small.
std::string smallTerminalNotice(int columns, int lines);

// How the model is put on the terminal, without I/O: every call appends the bytes to send.
// Until the model is first cleared the output is inline, at the terminal's cursor, scrolling
// like any command-line program; from the first clear on it takes the top-left 80 by 25
// cells (a notice stands in while the terminal is smaller).
class TerminalPainter {
 public:
  TerminalPainter(int columns, int lines, RenderStyle style);

  // A row left the top of the model (the backend is the model's scroll observer).
  void rowScrolledOut(const Screen& model, const Row& row, int y);
  // Brings the terminal up to date with the model.
  void paint(const Screen& model, std::string& out);
  // The terminal changed size: the next paint repaints (inline: on a fresh line).
  void resize(int columns, int lines);
  // Leaves the terminal for the shell while the program is stopped; after resume() the next
  // paint repaints everything (inline: the cursor's row, where the shell left the cursor).
  void suspend(const Screen& model, std::string& out);
  void resume();
  // The last paint, and the terminal left for the shell.
  void finish(const Screen& model, std::string& out);

  bool fullScreen() const { return fullScreen_; }
  bool tooSmall() const;
  // Bytes produced by rowScrolledOut and not yet taken by a paint (taken by takePending).
  std::size_t pendingSize() const { return pending_.size(); }
  void takePending(std::string& out);

 private:
  void repaintIfNeeded(const Screen& model, std::string& out);

  int columns_, lines_;
  RenderStyle style_;
  TermView view_;
  bool fullScreen_ = false;
  bool repaint_ = false;    // the terminal's contents are not what the view says
  bool freshLine_ = false;  // inline: start a new line before repainting
  bool noticeShown_ = false;
  bool cursorUnknown_ = false;  // shown or hidden by someone else since the last paint
  std::vector<Row> scrolled_;   // rows that left the model since the last paint
  std::string pending_;         // bytes for rows that did not fit in scrolled_
};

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
  int endOfInputExitCode() const override { return 129; }

 private:
  void rowScrolledOut(const Row& row, int y) override;

  bool enterRawMode();
  void leaveRawMode();
  void undoAll();
  // Acts on a stop, a continue or a resize that arrived; true if any did.
  bool handleSignals();
  void suspend(bool fromKeyboard);
  void querySize(int& columns, int& lines) const;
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
  std::size_t inputStart_ = 0, inputEnd_ = 0;
  uint8_t input_[256];
};

}  // namespace con
