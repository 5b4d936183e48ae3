// What a terminal gets to show the screen model, inline or full-screen: the terminal backends'
// bytes, without I/O.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/render.h"
#include "console/screen.h"

namespace con {

// Written by a crash handler (or at an exit that bypassed the console) to a terminal the painter
// drew on: the default pen, the cursor shown, and a fresh line for the shell.
constexpr std::string_view kEmergencyBytes = "\x1b[m\x1b[?25h\r\n";

// The text shown in place of a full-screen program while the terminal is too small.
std::string smallTerminalNotice(int columns, int lines);

// How the model is put on the terminal, without I/O: every call appends the bytes to send.
// Until the model is first cleared the output is inline, at the terminal's cursor, scrolling
// like any command-line program; from the first clear on it takes the top-left 80 by 25
// cells (a notice stands in while the terminal is smaller).
class TerminalPainter {
 public:
  TerminalPainter(int columns, int lines, RenderStyle style);

  // A row left the top of the model (the backend is the model's scroll observer). True once
  // the bytes pending pass what is kept until a paint: the backend takes them (takePending)
  // and writes them now, so that memory stays small while a program streams output.
  bool rowScrolledOut(const Screen& model, const Row& row, int y);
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
  // The notice stands in for the screen.
  bool showsNotice() const { return fullScreen_ && tooSmall(); }
  // Moves the bytes produced by rowScrolledOut and not yet taken by a paint to out.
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

}  // namespace con
