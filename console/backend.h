// What a console runs on: a backend shows the screen model and supplies raw input bytes and
// time. The runtime owns the model and the key decoding, and decides how a program ends.
#pragma once

#include <cstdint>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace con {

// Why the runtime asks a backend to bring its output up to date.
enum class FlushReason {
  Periodic,   // output is being written and the flush interval has passed
  KeyWait,    // the program waits for a key
  LineInput,  // a line input starts (once per line)
  Echo,       // a line input waits for its next key
  Delay,      // the program starts a delay
  Commit,     // the program commits what it has shown (commitOutput)
};

// Input byte results besides 0-255.
constexpr int kNoByte = -1;      // nothing arrived within the timeout
constexpr int kEndOfInput = -2;  // input ended (or failed)

// A line end in a script is Enter, whether it is LF, CR LF or CR: the byte a piped backend
// hands on for an input byte (0-255), or kNoByte for the LF of a CR LF. lastByte is the byte
// read before (-1 before the first), and becomes this one.
inline int lineEndAsEnter(int byte, int& lastByte) {
  const bool afterCr = lastByte == '\r';
  lastByte = byte;
  if (byte != '\n') return byte;
  return afterCr ? kNoByte : '\r';
}

// How a backend's writes went since it last said: the runtime ends the program on a failure.
struct WriteResult {
  int error = 0;        // the errno of a write that failed (a closed pipe, a full disk)
  bool hungUp = false;  // the terminal went away: the program ends as on SIGHUP
  bool failed() const { return error != 0 || hungUp; }
};

// A terminal or console that went away (a hangup; on Windows the console closed, a logoff or a
// shutdown) ends the program as SIGHUP does: 128 + 1.
constexpr int kHangUpExitCode = 129;

class Backend {
 public:
  virtual ~Backend() = default;

  // Called once before the program starts, with the screen the program will draw on.
  virtual void start(Screen& screen) = 0;
  // Bring what the user sees up to date with the model.
  virtual WriteResult flush(const Screen& screen, FlushReason why) = 0;
  // The program ends with exitCode: show the final state and restore everything.
  virtual WriteResult finish(const Screen& screen, int exitCode) = 0;
  // A failure of a write made outside flush and finish (rows that scrolled out of the model,
  // a repaint after a stop or a resize), told once; the runtime asks after every wait and
  // whenever output calls make it look at the clock.
  virtual WriteResult takeWriteFailure() { return {}; }

  // The next raw input byte, waiting at most timeoutMs (-1: without limit).
  // Returns 0-255, kNoByte (also when a signal cut the wait short) or kEndOfInput.
  virtual int readByte(int timeoutMs) = 0;
  // Keys read whole, where the input names its keys (the Windows console's key records): taken
  // after every readByte, and never seen by the byte decoder.
  virtual void takeKeys(std::vector<Key>& /*out*/) {}
  // True when keys arrive from a person at a keyboard, so keyPending can see them;
  // false for scripted input (a pipe), where keyPending always answers no.
  virtual bool interactive() const = 0;
  // The descriptor those keys arrive on, for a wait on something else to watch (-1: none).
  virtual int keyboardFd() const { return -1; }
  // Milliseconds on a steady clock, and a wait.
  virtual int64_t nowMs() = 0;
  // The same clock in steps of a few milliseconds, which costs next to nothing to read, so
  // that calls that come by the thousand can tell whether time has moved since the last one;
  // -1 when there is none, and nowMs is looked at each time.
  virtual int64_t coarseNowMs() { return -1; }
  virtual void sleepMs(int ms) = 0;
  // A Ctrl-Break from outside (SIGINT) since the last call.
  virtual bool takeBreakRequest() { return false; }
  // 0 when the input came to its end; the errno of the read when it failed.
  virtual int inputError() const { return 0; }
  // True while the terminal is too small for the screen and a notice stands in for it: the
  // runtime rings the bell for every key read and drops it, as no prompt can be seen.
  virtual bool screenHidden() const { return false; }
  // The exit code when input ends at a key or line wait (255 for pipes, 129 for a terminal).
  virtual int endOfInputExitCode() const { return 255; }
  // How often output is flushed while it is written, in milliseconds; 0 flushes after
  // every output call (a backend whose clock only moves at waits).
  virtual int periodicFlushMs() const { return 30; }
};

}  // namespace con
