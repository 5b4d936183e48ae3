#include "console/testing/headless.h"

#include <algorithm>

namespace con {

void HeadlessBackend::type(std::string_view bytes) {
  typeAt(scriptTime_, bytes);
}

void HeadlessBackend::typeAt(int64_t timeMs, std::string_view bytes) {
  // Keep the script in time order; bytes of one time stay in the order typed.
  auto at = std::upper_bound(script_.begin(), script_.end(), timeMs,
                             [](int64_t t, const Timed& b) { return t < b.at; });
  for (const char c : bytes) {
    at = script_.insert(at, Timed{timeMs, static_cast<uint8_t>(c)});
    ++at;
  }
}

void HeadlessBackend::pause(int64_t ms) {
  scriptTime_ += ms;
}

void HeadlessBackend::breakAt(int64_t timeMs) {
  breakAt_ = timeMs;
}

void HeadlessBackend::start(Screen&) {
  flushes_.clear();
  exitCode_ = -1;
}

WriteResult HeadlessBackend::flush(const Screen& screen, FlushReason) {
  // A flush that shows nothing new adds nothing to the record.
  if (record_ && (flushes_.empty() || flushes_.back().version() != screen.version()))
    flushes_.push_back(screen);
  return {};
}

WriteResult HeadlessBackend::finish(const Screen& screen, int exitCode) {
  final_ = screen;
  exitCode_ = exitCode;
  return {};
}

int HeadlessBackend::readByte(int timeoutMs) {
  if (script_.empty()) return kEndOfInput;
  const Timed next = script_.front();
  if (next.at > now_) {
    // Time passes until the byte comes, or until the wait gives up.
    if (timeoutMs >= 0 && next.at > now_ + timeoutMs) {
      now_ += timeoutMs;
      return kNoByte;
    }
    now_ = next.at;
  }
  script_.pop_front();
  return next.byte;
}

bool HeadlessBackend::takeBreakRequest() {
  if (breakAt_ < 0 || now_ < breakAt_) return false;
  breakAt_ = -1;
  return true;
}

}  // namespace con
