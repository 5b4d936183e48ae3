#include "console/piped.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/cp437.h"
#include "console/posix_io.h"
#include "console/signals.h"

namespace con {
namespace {

// Cells that show as a blank (code 0 draws as one).
bool blank(uint8_t ch) {
  return ch == ' ' || ch == 0;
}

int rowEnd(const Row& row) {
  int end = kScreenColumns;
#if defined(__SSE2__)
  // Eight cells at a time from the right while all of them show as blanks.
  const __m128i chars = _mm_set1_epi16(0x00FF);
  const __m128i space = _mm_set1_epi16(' ');
  static_assert(kScreenColumns % 8 == 0);
  for (; end > 0; end -= 8) {
    const __m128i v =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&row[end - 8])), chars);
    const __m128i blanks =
        _mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, _mm_setzero_si128()));
    if (_mm_movemask_epi8(blanks) != 0xFFFF) break;
  }
#endif
  while (end > 0 && blank(row[end - 1].ch)) --end;
  return end;
}

}  // namespace

PipedOutput::PipedOutput(Sink sink) : sink_(std::move(sink)) {}

void PipedOutput::start(Screen& screen) {
  screen.setScrollObserver(this);
}

void PipedOutput::rowScrolledOut(const Row& row, int y) {
  // A committed row that scrolls out has been written already.
  if (y == 0 && committed_ > 0) {
    --committed_;
    return;
  }
  appendRow(row);
}

void PipedOutput::appendRow(const Row& row) {
  if (used_ + kMaxRowBytes > kBufferSize) writeOut();
  const auto& table = utf8Glyphs();
  char* out = buffer_.data() + used_;
  const int end = rowEnd(row);
  int x = 0;
#if defined(__SSE2__)
  // Sixteen cells at a time while their characters are ASCII from the blank to "~", each its
  // own UTF-8: (code - 160) as a signed byte lies below -33 for those alone.
  const __m128i chars = _mm_set1_epi16(0x00FF);
  const __m128i offset = _mm_set1_epi8(static_cast<char>(160));
  const __m128i limit = _mm_set1_epi8(-33);
  for (; x + 16 <= end; x += 16) {
    const auto* cells = reinterpret_cast<const __m128i*>(&row[x]);
    const __m128i codes = _mm_packus_epi16(_mm_and_si128(_mm_loadu_si128(cells), chars),
                                           _mm_and_si128(_mm_loadu_si128(cells + 1), chars));
    const __m128i ascii = _mm_cmpgt_epi8(limit, _mm_sub_epi8(codes, offset));
    if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);
    out += 16;
  }
#endif
  for (; x < end; ++x) {
    const uint8_t ch = row[x].ch;
    if (ch > 32 && ch < 127) {  // ASCII is its own UTF-8
      *out++ = static_cast<char>(ch);
    } else {
      const Glyph& g = table[ch];
      std::memcpy(out, g.bytes, 4);
      out += g.size;
    }
  }
  *out++ = '\n';
  used_ = static_cast<std::size_t>(out - buffer_.data());
}

void PipedOutput::appendText(const char* text, std::size_t size) {
  if (used_ + size > kBufferSize) writeOut();
  std::memcpy(buffer_.data() + used_, text, size);
  used_ += size;
}

void PipedOutput::snapshot(const Screen& screen, bool atEnd) {
  int rows = kScreenRows;
  if (atEnd)
    while (rows > 0 && rowEnd(screen.row(rows - 1)) == 0) --rows;
  for (int y = 0; y < rows; ++y) appendRow(screen.row(y));
  if (!atEnd) appendText("\f\n", 2);
  for (int y = 0; y < kScreenRows; ++y)
    for (int x = 0; x < kScreenColumns; ++x) shown_[y][x] = screen.at(x, y).ch;
  haveShown_ = true;
  shownVersion_ = screen.version();
}

int PipedOutput::flush(const Screen& screen, FlushReason why) {
  if (why == FlushReason::Commit && screen.clearCount() == 0) {
    for (; committed_ < screen.cursorY(); ++committed_) appendRow(screen.row(committed_));
  }
  if ((why == FlushReason::KeyWait || why == FlushReason::LineInput) && screen.clearCount() > 0) {
    bool changed = !haveShown_;
    if (!changed && screen.version() != shownVersion_)
      for (int y = 0; y < kScreenRows && !changed; ++y)
        for (int x = 0; x < kScreenColumns && !changed; ++x)
          changed = shown_[y][x] != screen.at(x, y).ch;
    if (changed) snapshot(screen, false);
  }
  writeOut();
  return takeFailure();
}

// Rows up to the cursor's, that one only when it holds something; and never drop text that
// stands below the cursor.
void PipedOutput::finalRows(const Screen& screen) {
  int last = screen.cursorY();
  if (rowEnd(screen.row(last)) == 0) --last;
  for (int y = kScreenRows - 1; y > last; --y)
    if (rowEnd(screen.row(y)) > 0) last = y;
  for (int y = committed_; y <= last; ++y) appendRow(screen.row(y));
  committed_ = 0;
}

void PipedOutput::windowClearing(const Screen& screen) {
  if (screen.clearCount() == 0) finalRows(screen);
}

int PipedOutput::finish(const Screen& screen) {
  if (screen.clearCount() > 0)
    snapshot(screen, true);
  else
    finalRows(screen);
  writeOut();
  return takeFailure();
}

void PipedOutput::writeOut() {
  const std::size_t size = used_;
  used_ = 0;
  if (failed_ || size == 0) return;
  if (const int error = sink_(buffer_.data(), size)) {
    failed_ = true;  // nothing more is written, the error stop included
    failure_ = error;
  }
}

PipedBackend::PipedBackend(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), output_([this](const char* data, std::size_t size) {
        return writeAll(outputFd_, data, size);
      }) {}

void PipedBackend::start(Screen& screen) {
  signals::install();
  inputIsTerminal_ = ::isatty(inputFd_) == 1;
  if (inputIsTerminal_ && ::tcgetattr(inputFd_, &savedTerminal_) == 0) {
    signals::installTerminal();
    signals::armEmergency(inputFd_, savedTerminal_, outputFd_, "");
    takeKeysOneByOne();
  }
  output_.start(screen);
}

void PipedBackend::takeKeysOneByOne() {
  // Keys one by one and without echo; Ctrl-C still raises SIGINT, Ctrl-Z SIGTSTP.
  termios raw = savedTerminal_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminalChanged_ = ::tcsetattr(inputFd_, TCSANOW, &raw) == 0;
}

void PipedBackend::handleStopAndContinue() {
  if (!terminalChanged_) return;
  if (signals::takeStop()) {
    ::tcsetattr(inputFd_, TCSANOW, &savedTerminal_);
    signals::stopProcess(false);
    signals::takeContinue();
    // Continued: the shell's settings are those to come back to.
    if (::tcgetattr(inputFd_, &savedTerminal_) == 0)
      signals::armEmergency(inputFd_, savedTerminal_, outputFd_, "");
    takeKeysOneByOne();
  }
  // Continued after a stop not seen here (SIGSTOP): the shell may have reset the terminal.
  if (signals::takeContinue()) takeKeysOneByOne();
}

WriteResult PipedBackend::flush(const Screen& screen, FlushReason why) {
  return {output_.flush(screen, why)};
}

WriteResult PipedBackend::finish(const Screen& screen, int) {
  if (terminalChanged_) {
    ::tcsetattr(inputFd_, TCSANOW, &savedTerminal_);
    terminalChanged_ = false;
  }
  if (inputIsTerminal_) {
    signals::disarmEmergency();
    signals::uninstallTerminal();
  }
  return {output_.finish(screen)};
}

// A line end in a script is Enter, whether it is LF, CR LF or CR. The end of the input adds
// no key: the line input finishes a last line that has no line end.
int PipedBackend::readByte(int timeoutMs) {
  for (;;) {
    const int byte = readRawByte(timeoutMs);
    if (byte < 0) return byte;
    const bool afterCr = lastByte_ == '\r';
    lastByte_ = byte;
    if (byte != '\n') return byte;
    if (!afterCr) return '\r';
  }
}

int PipedBackend::readRawByte(int timeoutMs) {
  if (inputStart_ < inputEnd_) return input_[inputStart_++];
  if (inputEnded_) return kEndOfInput;
  // A terminal's stop and continue must be seen while the wait goes on.
  const int wakeFd = terminalChanged_ ? signals::wakeFd() : -1;
  pollfd wait[2] = {{inputFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = ::poll(wait, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return kNoByte;
  if (wakeFd >= 0 && wait[1].revents) {
    signals::drainWake();
    handleStopAndContinue();
    return kNoByte;
  }
  // A script is read a byte at a time, so that what the program does not take as keys stays
  // for whoever reads the input next (tinlock C /dev/stdin out, after the password line).
  const std::size_t want = inputIsTerminal_ ? input_.size() : 1;
  const ssize_t got = ready > 0 ? ::read(inputFd_, input_.data(), want) : -1;
  if (got > 0) {
    inputStart_ = 1;
    inputEnd_ = static_cast<std::size_t>(got);
    return input_[0];
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return kNoByte;
  if (got < 0) inputError_ = errno;
  inputEnded_ = true;  // the end, or an input that cannot be read
  return kEndOfInput;
}

int64_t PipedBackend::nowMs() {
  return steadyClockMs();
}

int64_t PipedBackend::coarseNowMs() {
  return coarseSteadyClockMs();
}

void PipedBackend::sleepMs(int ms) {
  if (ms <= 0) return;
  const timespec pause = {ms / 1000, static_cast<long>(ms % 1000) * 1000000};
  ::nanosleep(&pause, nullptr);  // a signal cuts it short; the caller looks at the clock
}

bool PipedBackend::takeBreakRequest() {
  handleStopAndContinue();
  return signals::takeInterrupt();
}

}  // namespace con
