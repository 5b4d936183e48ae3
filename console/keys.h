// Keyboard: terminal bytes to PC keys, a byte-at-a-time state machine with time as an input.
#pragma once

#include <cstdint>
#include <vector>

namespace con {

// A PC key: its character, or character 0 and a scan code for keys without one.
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// PC scan codes of the special keys.
namespace scan {
constexpr uint8_t kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79;
constexpr uint8_t kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace scan

// What cannot be a PC key, told as character 0 and one of these codes by a decoder asked for
// it: a character that the PC set lacks, and bytes that are not UTF-8. A decoder not asked
// drops them without a word.
constexpr uint8_t kNotInPcSet = 0xFE, kNotUtf8 = 0xFF;

constexpr uint8_t kEsc = 27;
constexpr int kEscTimeoutMs = 50;

class KeyDecoder {
 public:
  // One byte received at time nowMs (milliseconds on any steady clock); keys are appended.
  void feed(uint8_t byte, int64_t nowMs, std::vector<Key>& out);
  // No byte until nowMs: an Esc left alone for kEscTimeoutMs becomes a lone Esc, and a
  // sequence or report string cut short for as long ends.
  void tick(int64_t nowMs, std::vector<Key>& out);
  // The time at which tick() would complete a pending key, or -1 when nothing is pending.
  int64_t deadline() const;
  // End of input: whatever is pending is delivered as it stands (a lone Esc and so on).
  void finish(std::vector<Key>& out);
  // Whether what cannot be a PC key is told (kNotInPcSet, kNotUtf8) instead of dropped.
  void tellUnusable(bool on) { tellUnusable_ = on; }

 private:
  // Ends the pending Esc sequence: the longest table key among its first `keep` bytes, or a
  // lone Esc; the bytes after that key are fed again as fresh input.
  void resolvePending(int64_t nowMs, std::vector<Key>& out, int keep);

  uint8_t pending_[16] = {};  // an Esc and the bytes after it, a prefix of a table sequence
  int pendingLength_ = 0;
  int64_t pendingSince_ = 0;  // time of the last byte of a pending or skipped sequence or string
  bool skippingSequence_ = false;  // inside a parameter sequence that names no key
  bool skippingString_ = false;    // inside a report string (OSC, DCS, APC, PM)
  bool stringEsc_ = false;         // its last byte was an Esc, perhaps the start of ST
  uint8_t utf8Bytes_[4] = {};      // a UTF-8 character under way
  int utf8Have_ = 0;               // its bytes so far; 0: none under way
  int utf8Length_ = 0;             // all of its bytes
  bool tellUnusable_ = false;
  void unusable(uint8_t what, std::vector<Key>& out) const {
    if (tellUnusable_) out.push_back({0, what});
  }
};

}  // namespace con
