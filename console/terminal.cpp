#include "console/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>

#include "console/platform.h"
#include "console/posix_io.h"
#include "console/signals.h"

namespace con {
namespace {

// Asks an xterm-like terminal to take a size of `lines` by `columns` (a window operation).
std::string resizeRequest(int columns, int lines) {
  return "\x1b[8;" + std::to_string(lines) + ";" + std::to_string(columns) + "t";
}

// Output written between two writes while a program streams output (a progress figure).
constexpr int kPeriodicWriteMs = 30;

constexpr uint8_t kCtrlZ = 26;

bool namesUtf8(const char* codeset) {
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The locale's character set is UTF-8. The process's own locale is left as it was.
bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    utf8 = namesUtf8(nl_langinfo(CODESET));
  } else {
    // A locale that is not installed (common over SSH) still says what the terminal speaks.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const std::string value = environment(name);
      if (value.empty()) continue;
      utf8 = value.find("UTF-8") != std::string::npos || value.find("utf8") != std::string::npos ||
             value.find("UTF8") != std::string::npos || value.find("utf-8") != std::string::npos;
      break;
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace

bool terminalUsable(int inputFd, int outputFd, std::string_view term) {
  return ::isatty(inputFd) == 1 && ::isatty(outputFd) == 1 && term != "dumb";
}

TerminalBackend::TerminalBackend(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), painter_(kScreenColumns, kScreenRows, {}) {}

TerminalBackend::~TerminalBackend() {
  undoAll();
}

void TerminalBackend::querySize(int& columns, int& lines) const {
  winsize size{};
  if ((::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 || ::ioctl(inputFd_, TIOCGWINSZ, &size) == 0) &&
      size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    lines = size.ws_row;
  } else {
    columns = kScreenColumns;
    lines = kScreenRows;
  }
}

void TerminalBackend::start(Screen& screen) {
  screen_ = &screen;
  outputDead_ = hungUp_ = false;
  failure_ = {};
  inputStart_ = inputEnd_ = 0;
  const RenderStyle style{.utf8 = localeIsUtf8(), .color = environment("NO_COLOR").empty()};
  querySize(columns_, lines_);
  painter_ = TerminalPainter(columns_, lines_, style);
  growth_ = Growth::Undecided;

  signals::install();
  signals::installTerminal();
  undo_.push_back([] { signals::uninstallTerminal(); });
  if (::tcgetattr(inputFd_, &saved_) == 0) {
    signals::armEmergency(inputFd_, saved_, outputFd_, emergencyBytes());
    undo_.push_back([] { signals::disarmEmergency(); });
    if (enterRawMode()) undo_.push_back([this] { leaveRawMode(); });
  }
  screen.setScrollObserver(this);
  undo_.push_back([this] {
    if (screen_) screen_->setScrollObserver(nullptr);
  });
  lastWriteMs_ = nowMs();
}

bool TerminalBackend::enterRawMode() {
  termios raw = saved_;
  // Keys byte by byte: no echo, no line editing, no signals from Ctrl-C, Ctrl-Z or Ctrl-\,
  // no flow control (Ctrl-S edits), Enter as CR; output exactly as written.
  raw.c_iflag &= static_cast<tcflag_t>(
      ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK));
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed ahead.
  raw_ = ::tcsetattr(inputFd_, TCSANOW, &raw) == 0;
  return raw_;
}

void TerminalBackend::leaveRawMode() {
  if (!raw_) return;
  ::tcsetattr(inputFd_, TCSANOW, &saved_);
  raw_ = false;
}

void TerminalBackend::undoAll() {
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

void TerminalBackend::rowScrolledOut(const Row& row, int y) {
  if (!screen_ || !painter_.rowScrolledOut(*screen_, row, y)) return;
  std::string out;
  painter_.takePending(out);
  send(out);
}

void TerminalBackend::send(std::string& bytes) {
  if (!outputDead_) {
    const int error = writeAll(outputFd_, bytes.data(), bytes.size());
    if (error == EIO) {
      // The terminal hung up: the program ends as on SIGHUP.
      outputDead_ = hungUp_ = true;
      failure_.hungUp = true;
    } else if (error != 0) {
      // The terminal is left usable before the error stop is written.
      outputDead_ = true;
      undoAll();
      failure_.error = error;
    }
  }
  bytes.clear();
  lastWriteMs_ = nowMs();
}

std::string TerminalBackend::emergencyBytes() const {
  std::string bytes(kEmergencyBytes);
  if (growth_ == Growth::Grown) bytes += resizeRequest(oldColumns_, oldLines_);
  return bytes;
}

void TerminalBackend::takeSize() {
  int columns = 0, lines = 0;
  querySize(columns, lines);
  painter_.resize(columns, lines);
  if (columns == columns_ && lines == lines_) return;
  columns_ = columns;
  lines_ = lines;
  // The first change after the request is its answer; any later one is the user's.
  const Growth before = growth_;
  if (growth_ == Growth::Asked && columns == askedColumns_ && lines == askedLines_) {
    growth_ = Growth::Grown;
  } else if (growth_ == Growth::Asked || growth_ == Growth::Grown) {
    growth_ = Growth::Settled;
  }
  if (growth_ != before && raw_)
    signals::armEmergency(inputFd_, saved_, outputFd_, emergencyBytes());
}

void TerminalBackend::askToGrow(std::string& out) {
  if (growth_ != Growth::Undecided || !painter_.fullScreen()) return;
  growth_ = Growth::Settled;
  if (!painter_.tooSmall()) return;
  oldColumns_ = columns_;
  oldLines_ = lines_;
  askedColumns_ = std::max(columns_, kScreenColumns);
  askedLines_ = std::max(lines_, kScreenRows);
  out += resizeRequest(askedColumns_, askedLines_);
  growth_ = Growth::Asked;
  undo_.push_back([this] { undoGrowth(); });
}

void TerminalBackend::undoGrowth() {
  // An answer that came just before the end counts.
  if (growth_ == Growth::Asked && signals::takeResize()) takeSize();
  if (growth_ != Growth::Grown || outputDead_) return;
  growth_ = Growth::Settled;
  const std::string undo = resizeRequest(oldColumns_, oldLines_);
  writeAll(outputFd_, undo.data(), undo.size());
}

void TerminalBackend::paintNow() {
  if (!screen_ || outputDead_) return;
  std::string out;
  painter_.paint(*screen_, out);
  askToGrow(out);
  send(out);
}

WriteResult TerminalBackend::takeWriteFailure() {
  const WriteResult failure = failure_;
  failure_ = {};
  return failure;
}

WriteResult TerminalBackend::flush(const Screen&, FlushReason why) {
  handleSignals();
  if (!hungUp_ && (why != FlushReason::Periodic || nowMs() - lastWriteMs_ >= kPeriodicWriteMs))
    paintNow();
  return takeWriteFailure();
}

WriteResult TerminalBackend::finish(const Screen& screen, int) {
  if (screen_ && !outputDead_) {
    handleSignals();
    std::string out;
    painter_.finish(screen, out);
    send(out);
  }
  undoAll();
  screen_ = nullptr;
  return takeWriteFailure();
}

void TerminalBackend::suspend(bool fromKeyboard) {
  if (!screen_ || !raw_) return;
  std::string out;
  painter_.suspend(*screen_, out);
  send(out);
  leaveRawMode();
  signals::stopProcess(fromKeyboard);
  // Continued: the shell's settings are those to come back to; keys raw again, a repaint.
  signals::takeContinue();
  if (::tcgetattr(inputFd_, &saved_) == 0)
    signals::armEmergency(inputFd_, saved_, outputFd_, emergencyBytes());
  enterRawMode();
  takeSize();
  painter_.resume();
  paintNow();
}

bool TerminalBackend::handleSignals() {
  if (!screen_) return false;
  bool acted = false;
  if (signals::takeStop()) {
    suspend(false);
    acted = true;
  }
  if (signals::takeContinue()) {
    // Continued after a stop we did not see (SIGSTOP): the terminal may have been reset.
    enterRawMode();
    painter_.resume();
    paintNow();
    acted = true;
  }
  if (signals::takeResize()) {
    takeSize();
    paintNow();
    acted = true;
  }
  return acted;
}

int TerminalBackend::readByte(int timeoutMs) {
  const int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (;;) {
    while (inputStart_ < inputEnd_) {
      const uint8_t byte = input_[inputStart_++];
      if (byte == kCtrlZ) {
        suspend(true);
        continue;
      }
      return byte;
    }
    if (hungUp_) return kEndOfInput;
    handleSignals();
    const int wakeFd = signals::wakeFd();
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, wait);
    if (ready == 0) return kNoByte;
    if (ready < 0) {
      if (errno == EINTR) return kNoByte;
      hungUp_ = outputDead_ = true;
      failure_.hungUp = true;
      return kEndOfInput;
    }
    if (wakeFd >= 0 && fds[1].revents) {
      // A signal: the stop, continue and resize are ours; the rest the console acts on.
      signals::drainWake();
      handleSignals();
      return kNoByte;
    }
    const ssize_t got = ::read(inputFd_, input_, sizeof input_);
    if (got > 0) {
      inputStart_ = 0;
      inputEnd_ = static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of input or a read error: the terminal is gone, as on SIGHUP.
    hungUp_ = outputDead_ = true;
    failure_.hungUp = true;
    return kEndOfInput;
  }
}

int64_t TerminalBackend::nowMs() {
  return steadyClockMs();
}

int64_t TerminalBackend::coarseNowMs() {
  return coarseSteadyClockMs();
}

void TerminalBackend::sleepMs(int ms) {
  if (ms <= 0) return;
  const int wakeFd = signals::wakeFd();
  pollfd wait = {wakeFd, POLLIN, 0};
  const int ready = ::poll(&wait, wakeFd >= 0 ? 1 : 0, ms);
  if (ready != 0) {
    // A signal cut the sleep short; the caller looks at the clock.
    signals::drainWake();
    handleSignals();
  }
}

bool TerminalBackend::takeBreakRequest() {
  handleSignals();
  return signals::takeInterrupt();
}

}  // namespace con
