#include "console/runtime.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/process.h"
#include "console/signals.h"

namespace con {
namespace {

// Output calls between two looks at the clock: the clock is cheap, but not free. The count
// adapts, so that the clock is looked at every few milliseconds however fast the calls come.
constexpr unsigned kMaxCallsPerClockCheck = 64;
constexpr int64_t kClockCheckMs = 4;
// A delay is slept in slices so that a Ctrl-Break is not held up by it.
constexpr int kDelaySliceMs = 30;
// keyPending calls at most between two looks at the clock and the keyboard.
constexpr unsigned kPendingCallsPerLook = 256;
// Input bytes taken at one drain, so that a flood of input cannot stall the output.
constexpr int kDrainLimit = 4096;

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kEnterKey = 13;

// The state of one run: the model, the keys decoded and not yet read, and the clocks.
struct Console {
  Backend* backend = nullptr;
  const Platform* platform = nullptr;
  Screen screen;
  KeyDecoder decoder;
  std::deque<Key> keys;
  int secondHalf = -1;  // the scan code still due after a 0
  bool inputEnded = false;
  bool breakPending = false;
  bool bellDue = false;  // a key was dropped while the screen was hidden: the bell is to go out
  int flushIntervalMs = 30;
  int64_t lastFlushMs = 0;
  int64_t lastClockCheckMs = 0;
  unsigned callsSinceClockCheck = 0;
  unsigned callsPerClockCheck = 1;
  int64_t lastPendingLookMs = INT64_MIN;  // the coarse clock at keyPending's last look
  unsigned pendingCallsSinceLook = 0;
};

Console idle;  // stands in outside run(): a model without a backend
Console* current = &idle;

std::function<void(int)> writeFailureHandler;
std::function<void(int)> readFailureHandler;
// The program's name from its command line.
std::string invokedName;

void lineEnd(Screen& s) {
  s.put(13);
  s.put(10);
}

[[noreturn]] void breakOff(Console& c, int exitCode) {
  c.keys.clear();
  c.secondHalf = -1;
  c.breakPending = false;
  c.decoder = KeyDecoder{};
  c.decoder.tellUnusable(true);
  c.screen.write("^C");
  lineEnd(c.screen);
  exitProgram(exitCode);
}

[[noreturn]] void writeFailed(int error) {
  // A handler that writes to the console again must not come back here.
  static bool reporting = false;
  if (writeFailureHandler && !reporting) {
    reporting = true;
    try {
      writeFailureHandler(error);
    } catch (...) {
      reporting = false;
      throw;
    }
    reporting = false;
  }
  const char* name = invokedName.empty() ? "console" : invokedName.c_str();
  std::fprintf(stderr, "%s: cannot write the output: %s\n", name, errorText(error).c_str());
  exitProgram(kExitError);
}

void actOn(const WriteResult& written) {
  if (written.hungUp) exitProgram(kHangUpExitCode);
  if (written.error != 0) writeFailed(written.error);
}

// Keys typed while a notice hides the screen cannot be meant for a prompt the user cannot
// see: each rings the bell and acts not. Ctrl-C still breaks off.
void takeKeys(Console& c, std::vector<Key>& decoded) {
  for (const Key& k : decoded) {
    if (k.ch == kCtrlC) {
      c.breakPending = true;
    } else if (c.backend->screenHidden()) {
      c.screen.put(7);
      c.bellDue = true;
      continue;
    }
    c.keys.push_back(k);
  }
  decoded.clear();
}

void feedByte(Console& c, int byte, int64_t now) {
  std::vector<Key> decoded;
  if (byte == kEndOfInput) {
    c.decoder.finish(decoded);
    c.inputEnded = true;
  } else if (byte == kNoByte) {
    c.decoder.tick(now, decoded);
  } else {
    c.decoder.feed(static_cast<uint8_t>(byte), now, decoded);
  }
  c.backend->takeKeys(decoded);
  takeKeys(c, decoded);
}

// Takes what a person has typed so far into the key queue, without waiting.
void drainInput(Console& c) {
  if (c.inputEnded) return;
  const int64_t now = c.backend->nowMs();
  for (int n = 0; n < kDrainLimit; ++n) {
    const int byte = c.backend->readByte(0);
    feedByte(c, byte, now);
    if (byte == kNoByte || byte == kEndOfInput) return;
  }
}

// Acts on a termination signal, a failed write, a Ctrl-Break from outside or a Ctrl-C typed.
void checkSignals(Console& c) {
  if (const int signal = signals::takeTermination()) exitProgram(128 + signal);
  const bool breakRequested = c.backend->takeBreakRequest();
  actOn(c.backend->takeWriteFailure());
  if (breakRequested) c.breakPending = true;
  if (c.breakPending) breakOff(c, 255);
}

void flushNow(Console& c, FlushReason why) {
  c.bellDue = false;
  actOn(c.backend->flush(c.screen, why));
  c.lastFlushMs = c.backend->nowMs();
  c.callsSinceClockCheck = 0;
  if (c.backend->interactive()) drainInput(c);
  checkSignals(c);
  if (c.bellDue) {
    // Keys dropped by that drain: their bell goes out now, before the program waits.
    c.bellDue = false;
    actOn(c.backend->flush(c.screen, why));
  }
}

// The bell for keys dropped as they were read goes out at once, not with the next output.
void ringDropped(Console& c, FlushReason why) {
  if (c.bellDue) flushNow(c, why);
}

// After every output call: a flush when the last one is long enough ago. lookNow: a call
// between steps of slow work, which looks at the clock every time, so that output that slows
// down after a burst is not held back until the count of calls comes round.
void outputTick(Console& c, bool lookNow = false) {
  if (!c.backend) return;
  if (c.flushIntervalMs > 0) {
    if (++c.callsSinceClockCheck < c.callsPerClockCheck && !lookNow) return;
    c.callsSinceClockCheck = 0;
    // A write made while rows scrolled out may have failed: acted on within a few
    // milliseconds, as the clock, and nothing more has been written since.
    actOn(c.backend->takeWriteFailure());
    const int64_t now = c.backend->nowMs();
    if (now - c.lastClockCheckMs > kClockCheckMs)
      c.callsPerClockCheck = std::max(1u, c.callsPerClockCheck / 2);
    else if (c.callsPerClockCheck < kMaxCallsPerClockCheck)
      c.callsPerClockCheck *= 2;
    c.lastClockCheckMs = now;
    if (now - c.lastFlushMs < c.flushIntervalMs) return;
  }
  flushNow(c, FlushReason::Periodic);
}

bool isUnusable(const Key& k) {
  return k.ch == 0 && (k.scan == kNotInPcSet || k.scan == kNotUtf8);
}

// Whether a key waits; what cannot be a PC key is passed over, as only a password asks for it.
bool keyWaiting(Console& c) {
  std::erase_if(c.keys, isUnusable);
  return !c.keys.empty();
}

int deliver(Console& c) {
  const Key k = c.keys.front();
  c.keys.pop_front();
  if (k.ch == 0) {
    c.secondHalf = k.scan;
    return 0;
  }
  return k.ch;
}

// The exit code after the backend's last output: a write that fails there is the program's
// write failure; a terminal that has gone by then changes nothing.
int finishRun(Console& c, int code) {
  try {
    const WriteResult written = c.backend->finish(c.screen, code);
    if (written.error != 0) writeFailed(written.error);
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  return code;
}

}  // namespace

int run(Backend& backend, const std::function<int()>& program, const Platform& platform) {
  Console c;
  c.decoder.tellUnusable(true);
  c.backend = &backend;
  c.platform = &platform;
  c.flushIntervalMs = backend.periodicFlushMs();
  Console* const previous = current;
  current = &c;
  int code = 0;
  try {
    backend.start(c.screen);
    c.lastFlushMs = backend.nowMs();
    code = program();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    // Leave the terminal usable before the failure goes on up.
    try {
      backend.finish(c.screen, 1);
    } catch (...) {
    }
    current = previous;
    throw;
  }
  code = finishRun(c, code);
  current = previous;
  return code;
}

void exitProgram(int code) {
  if (current == &idle) std::exit(code);
  throw ProgramExit{code};
}

void setWriteFailureHandler(std::function<void(int error)> handler) {
  writeFailureHandler = std::move(handler);
}

void setProgramName(std::string_view name) {
  invokedName = name;
}

void setReadFailureHandler(std::function<void(int error)> handler) {
  readFailureHandler = std::move(handler);
}

// What a platform leaves out is the host's.
FileSystem& fileSystem() {
  const Platform* p = current->platform;
  return p && p->files ? *p->files : *hostPlatform().files;
}

std::string environment(const std::string& name) {
  const Platform* p = current->platform;
  return p && p->environment ? p->environment(name) : hostPlatform().environment(name);
}

namespace runtime {

Screen& screen() {
  return current->screen;
}

void afterOutput() {
  outputTick(*current);
}

int readKey(FlushReason reason, bool enterAtEnd, bool takeUnusable) {
  Console& c = *current;
  if (!c.backend) exitProgram(255);
  if (c.secondHalf >= 0) {
    checkSignals(c);
    const int scan = c.secondHalf;
    c.secondHalf = -1;
    return scan;
  }
  flushNow(c, reason);
  for (;;) {
    while (!takeUnusable && !c.keys.empty() && isUnusable(c.keys.front())) c.keys.pop_front();
    if (!c.keys.empty()) return deliver(c);
    if (c.inputEnded) {
      const int error = c.backend->inputError();
      if (error != 0 && readFailureHandler) readFailureHandler(error);
      // A script's last line without a line end is still that line; a failed read is not
      // the end of one, and a person's terminal that goes away types nothing.
      if (enterAtEnd && error == 0 && !c.backend->interactive()) return kEnterKey;
      breakOff(c, c.backend->endOfInputExitCode());
    }
    int timeout = -1;
    const int64_t deadline = c.decoder.deadline();
    if (deadline >= 0)
      timeout = static_cast<int>(std::clamp<int64_t>(deadline - c.backend->nowMs(), 0, INT_MAX));
    const int byte = c.backend->readByte(timeout);
    feedByte(c, byte, c.backend->nowMs());
    checkSignals(c);
    ringDropped(c, reason);
  }
}

bool keyPending() {
  Console& c = *current;
  if (!c.backend) return false;
  checkSignals(c);
  if (c.secondHalf >= 0) return true;
  // Asked between steps of work, as often as once an output row: the clock and the keyboard
  // are looked at again once the coarse clock has moved, a few milliseconds on, which keeps a
  // Ctrl-C typed and a flush due well within their 30 ms; and after some hundred calls all
  // the same, for a system whose coarse clock stands still while the program runs.
  if (const int64_t coarse = c.backend->coarseNowMs(); coarse >= 0) {
    if (coarse == c.lastPendingLookMs && ++c.pendingCallsSinceLook < kPendingCallsPerLook)
      return c.backend->interactive() && keyWaiting(c);
    c.lastPendingLookMs = coarse;
    c.pendingCallsSinceLook = 0;
  }
  // Without an interval every output call has flushed already.
  if (c.flushIntervalMs > 0) outputTick(c, true);
  if (!c.backend->interactive()) return false;
  drainInput(c);  // ends with a look at the clock, so a lone Esc past its time counts
  checkSignals(c);
  ringDropped(c, FlushReason::Periodic);
  return keyWaiting(c);
}

bool keysTyped() {
  const Console& c = *current;
  return c.backend && c.backend->interactive();
}

void delay(int ms) {
  Console& c = *current;
  if (!c.backend) return;
  flushNow(c, FlushReason::Delay);
  const int64_t end = c.backend->nowMs() + std::max(ms, 0);
  for (int64_t now = c.backend->nowMs(); now < end; now = c.backend->nowMs()) {
    c.backend->sleepMs(static_cast<int>(std::min<int64_t>(end - now, kDelaySliceMs)));
    if (c.backend->interactive()) drainInput(c);
    checkSignals(c);
    ringDropped(c, FlushReason::Delay);
  }
  c.lastFlushMs = c.backend->nowMs();
}

void checkBreak() {
  Console& c = *current;
  if (!c.backend) return;
  checkSignals(c);
  outputTick(c, true);
}

int keyboardFd() {
  const Console& c = *current;
  return c.backend && c.backend->interactive() ? c.backend->keyboardFd() : -1;
}

void commit() {
  Console& c = *current;
  if (!c.backend) return;
  flushNow(c, FlushReason::Commit);
}

}  // namespace runtime
}  // namespace con
