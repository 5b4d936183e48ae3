#include "console/piped.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/posix_io.h"
#include "console/signals.h"

namespace con {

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

// The end of the input adds no key: the line input finishes a last line that has no line end.
int PipedBackend::readByte(int timeoutMs) {
  for (;;) {
    const int byte = readRawByte(timeoutMs);
    if (byte < 0) return byte;
    if (const int key = lineEndAsEnter(byte, lastByte_); key != kNoByte) return key;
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
