#include "console/painter.h"

#include <algorithm>

namespace con {
namespace {

// Scrolled-out rows kept as rows until a paint; older ones are turned into bytes at once.
constexpr std::size_t kMaxQueuedRows = 64;
// Bytes of scrolled-out rows kept before the backend is to write them, ahead of the next paint.
constexpr std::size_t kMaxPendingBytes = 32 * 1024;

}  // namespace

std::string smallTerminalNotice(int columns, int lines) {
  std::string notice = "Please make the terminal at least 80 x 25 (it is " +
                       std::to_string(columns) + " x " + std::to_string(lines) + ").";
  if (static_cast<int>(notice.size()) > columns) notice.resize(static_cast<std::size_t>(columns));
  return notice;
}

TerminalPainter::TerminalPainter(int columns, int lines, RenderStyle style)
    : columns_(columns), lines_(lines), style_(style), view_(inlineView(columns, lines, 0)) {}

bool TerminalPainter::tooSmall() const {
  return columns_ < kScreenColumns || lines_ < kScreenRows;
}

bool TerminalPainter::rowScrolledOut(const Screen& model, const Row& row, int y) {
  // Only inline output scrolls on the terminal; a full-screen window is redrawn by difference.
  if (fullScreen_ || model.clearCount() > 0 || y != 0 || model.window() != Rect{}) return false;
  scrolled_.push_back(row);
  if (scrolled_.size() > kMaxQueuedRows && !repaint_) {
    renderScrolledOut(view_, scrolled_.front(), model.normalAttribute(), style_, pending_);
    scrolled_.erase(scrolled_.begin());
  }
  return pending_.size() > kMaxPendingBytes;
}

void TerminalPainter::takePending(std::string& out) {
  out += pending_;
  pending_.clear();
}

void TerminalPainter::repaintIfNeeded(const Screen& model, std::string& out) {
  if (!repaint_) return;
  repaint_ = false;
  const uint64_t bells = view_.bells;
  if (fullScreen_) {
    beginFullScreen(view_, columns_, lines_, model.normalAttribute(), out);
  } else {
    // What left the model before the change still goes where it belongs.
    for (const Row& row : scrolled_)
      renderScrolledOut(view_, row, model.normalAttribute(), style_, out);
    scrolled_.clear();
    out += "\x1b[m";
    out += freshLine_ ? "\r\n" : "\r";
    view_ = inlineView(columns_, lines_, model.cursorY());
  }
  freshLine_ = false;
  view_.bells = bells;
  if (cursorUnknown_) {
    // The shell or the notice may have changed it: the render sends the model's.
    view_.cursorVisible = !model.cursorVisible();
    cursorUnknown_ = false;
  }
}

void TerminalPainter::paint(const Screen& model, std::string& out) {
  takePending(out);
  if (!fullScreen_ && model.clearCount() > 0) {
    fullScreen_ = true;
    scrolled_.clear();
    repaint_ = true;
  }
  if (fullScreen_ && tooSmall()) {
    if (!noticeShown_ || repaint_) {
      out += "\x1b[m\x1b[H\x1b[2J\x1b[?25l";
      out += smallTerminalNotice(columns_, lines_);
      noticeShown_ = true;
      repaint_ = false;
      cursorUnknown_ = true;
    }
    if (model.bellCount() > view_.bells) out += '\a';
    view_.bells = model.bellCount();
    return;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    repaint_ = true;
  }
  repaintIfNeeded(model, out);
  for (const Row& row : scrolled_)
    renderScrolledOut(view_, row, model.normalAttribute(), style_, out);
  scrolled_.clear();
  render(view_, model, style_, out);
}

void TerminalPainter::resize(int columns, int lines) {
  if (columns == columns_ && lines == lines_ && !fullScreen_) return;
  columns_ = columns;
  lines_ = lines;
  repaint_ = true;
  freshLine_ = true;
  cursorUnknown_ = true;
}

void TerminalPainter::suspend(const Screen& model, std::string& out) {
  paint(model, out);
  if (fullScreen_ && tooSmall()) {
    out += "\x1b[?25h\r\n";
  } else {
    placeForSuspend(view_, model, out);
  }
  repaint_ = true;
}

void TerminalPainter::resume() {
  repaint_ = true;
  freshLine_ = false;
  cursorUnknown_ = true;
}

void TerminalPainter::finish(const Screen& model, std::string& out) {
  paint(model, out);
  if (fullScreen_ && tooSmall()) {
    // No notice at the end: as much of the last screen as fits.
    beginFullScreen(view_, columns_, lines_, model.normalAttribute(), out);
    view_.cursorVisible = false;
    render(view_, model, style_, out, false);
    noticeShown_ = false;
  }
  placeForExit(view_, model, out);
}

}  // namespace con
