// Windows console input records to PC keys. A key record already names its key, so no byte
// decoding is needed: its character, or 0 and the record's scan code for a key without one.
// The records are mirrored in a struct of our own, so that the translation is pure and is
// tested on every system.
#pragma once

#include <cstdint>
#include <vector>

#include "console/keys.h"

namespace con::win32 {

// The fields of INPUT_RECORD that the translation reads.
struct InputRecord {
  enum class Type : uint8_t { Key, Resize, Other };
  Type type = Type::Other;
  bool keyDown = false;
  uint16_t repeatCount = 1;
  uint16_t virtualKey = 0;  // VK_*
  uint16_t scanCode = 0;
  char16_t unicodeChar = 0;  // 0: the key has no character
  uint32_t controlKeys = 0;  // dwControlKeyState
};

// dwControlKeyState bits and the virtual keys the translation knows by name.
namespace control {
constexpr uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004;
constexpr uint32_t kLeftCtrl = 0x0008, kShift = 0x0010, kEnhanced = 0x0100;
}  // namespace control
namespace vk {
constexpr uint16_t kCancel = 0x03, kTab = 0x09, kEscape = 0x1B, kShift = 0x10, kControl = 0x11,
                   kMenu = 0x12;
constexpr uint16_t kPause = 0x13, kCapital = 0x14, kLeftWin = 0x5B, kRightWin = 0x5C;
constexpr uint16_t kApps = 0x5D, kNumpad0 = 0x60, kNumpad9 = 0x69, kF11 = 0x7A, kF12 = 0x7B;
constexpr uint16_t kNumLock = 0x90, kScroll = 0x91, kLeftShift = 0xA0, kRightMenu = 0xA5;
}  // namespace vk

// What a batch of records gave.
struct Translated {
  std::vector<Key> keys;
  bool resized = false;  // the window may have changed size: read it again
};

class KeyTranslator {
 public:
  // Appends the keys of one record (and notes a resize).
  void take(const InputRecord& record, Translated& out);

 private:
  void character(char32_t code, int repeat, Translated& out);

  char16_t highSurrogate_ = 0;  // the first half of a pair, waiting for its second
};

}  // namespace con::win32
