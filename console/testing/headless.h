// The headless backend: scripted keys with times in, the screen model out.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/screen.h"

namespace con {

class HeadlessBackend : public Backend {
 public:
  // interactive: keyPending sees scripted keys whose time has come (a terminal);
  // otherwise the input behaves as a pipe and keyPending answers no.
  explicit HeadlessBackend(bool interactive = true) : interactive_(interactive) {}

  // Bytes typed at the current end of the script (each at the script's time),
  // or at a given time in milliseconds on the virtual clock.
  void type(std::string_view bytes);
  void typeAt(int64_t timeMs, std::string_view bytes);
  // Moves the script's time on: later bytes arrive after this pause.
  void pause(int64_t ms);
  // A Ctrl-Break from outside, delivered at the first key or output check after timeMs.
  void breakAt(int64_t timeMs);
  // Keep a copy of the screen at every flush that follows a change (on by default; off for
  // large runs: output flushes after every call here).
  void recordFlushes(bool on) { record_ = on; }

  const std::vector<Screen>& flushes() const { return flushes_; }
  const Screen& finalScreen() const { return final_; }
  int exitCode() const { return exitCode_; }
  int64_t clock() const { return now_; }

  void start(Screen& screen) override;
  WriteResult flush(const Screen& screen, FlushReason why) override;
  WriteResult finish(const Screen& screen, int exitCode) override;
  int readByte(int timeoutMs) override;
  bool interactive() const override { return interactive_; }
  int64_t nowMs() override { return now_; }
  void sleepMs(int ms) override { now_ += ms; }
  bool takeBreakRequest() override;
  // The clock stands still while output is written, so every output call flushes.
  int periodicFlushMs() const override { return 0; }

 private:
  struct Timed {
    int64_t at;
    uint8_t byte;
  };
  bool interactive_;
  bool record_ = true;
  std::deque<Timed> script_;
  int64_t scriptTime_ = 0;
  int64_t now_ = 0;
  int64_t breakAt_ = -1;
  std::vector<Screen> flushes_;
  Screen final_;
  int exitCode_ = -1;
};

}  // namespace con
