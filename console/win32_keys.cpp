#include "console/win32_keys.h"

#include "console/cp437.h"

namespace con::win32 {
namespace {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kDel = 127;

// Keys that only change others (Shift, Ctrl, Alt, the locks, the Windows keys) type nothing,
// as on the PC keyboard.
bool modifierOnly(uint16_t virtualKey) {
  switch (virtualKey) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kPause:
    case vk::kCapital:
    case vk::kLeftWin:
    case vk::kRightWin:
    case vk::kApps:
    case vk::kNumLock:
    case vk::kScroll:
      return true;
    default:
      return virtualKey >= vk::kLeftShift && virtualKey <= vk::kRightMenu;
  }
}

// Alt alone (not AltGr, which Windows reports as Ctrl and right Alt).
bool altOnly(uint32_t controlKeys) {
  const bool alt = controlKeys & (control::kLeftAlt | control::kRightAlt);
  const bool ctrl = controlKeys & (control::kLeftCtrl | control::kRightCtrl);
  return alt && !ctrl;
}

// A key of the numeric pad that Windows gathers into an Alt+numpad character.
bool numpadDigit(const InputRecord& r) {
  if (r.virtualKey >= vk::kNumpad0 && r.virtualKey <= vk::kNumpad9) return true;
  // With Num Lock off the pad's keys come as Home, Up, ...: their scan codes 71 to 82.
  return !(r.controlKeys & control::kEnhanced) && r.scanCode >= 71 && r.scanCode <= 82 &&
         r.scanCode != 74 && r.scanCode != 78;  // not its minus and plus
}

// The PC scan code of a key without a character: the record's own, but for the keys the first
// PC keyboard lacked, which the BIOS gives as extended codes (the terminal decoder's too).
uint8_t pcScanCode(const InputRecord& r) {
  if (r.virtualKey == vk::kF11) return scan::kF11;
  if (r.virtualKey == vk::kF12) return scan::kF12;
  if (r.virtualKey == vk::kTab) return 15;  // Shift-Tab
  return static_cast<uint8_t>(r.scanCode);
}

}  // namespace

void KeyTranslator::character(char32_t code, int repeat, Translated& out) {
  int pc = -1;
  if (code < 32 || code == kDel) {
    pc = static_cast<int>(code);
  } else {
    pc = unicodeToCp437(code);
  }
  // A character the PC set lacks is told as the terminal decoder tells it: the password's
  // input rings the bell for it, every other read passes it over.
  const Key key = pc < 0 ? Key{0, kNotInPcSet} : Key{static_cast<uint8_t>(pc), 0};
  for (int i = 0; i < repeat; ++i) out.keys.push_back(key);
}

void KeyTranslator::take(const InputRecord& r, Translated& out) {
  if (r.type == InputRecord::Type::Resize) {
    out.resized = true;
    return;
  }
  if (r.type != InputRecord::Type::Key) return;
  const int repeat = r.repeatCount == 0 ? 1 : r.repeatCount;
  if (!r.keyDown) {
    // Releasing Alt after Alt+numpad digits delivers the character they made.
    if (r.virtualKey == vk::kMenu && r.unicodeChar != 0) character(r.unicodeChar, 1, out);
    return;
  }
  const char32_t unit = r.unicodeChar;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = r.unicodeChar;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (highSurrogate_ != 0)
      character(0x10000 + ((highSurrogate_ - 0xD800u) << 10) + (unit - 0xDC00u), repeat, out);
    highSurrogate_ = 0;
    return;
  }
  highSurrogate_ = 0;
  if (modifierOnly(r.virtualKey)) return;
  // Ctrl-Break comes as a record too: it breaks as Ctrl-C does.
  if (r.virtualKey == vk::kCancel) {
    for (int i = 0; i < repeat; ++i) out.keys.push_back({kCtrlC, 0});
    return;
  }
  if (altOnly(r.controlKeys)) {
    // The digits of an Alt+numpad character type nothing until Alt is released.
    if (numpadDigit(r)) return;
    // Alt with a key is the key's scan code alone, as the BIOS gives it.
    for (int i = 0; i < repeat; ++i) out.keys.push_back({0, pcScanCode(r)});
    return;
  }
  if (r.virtualKey == vk::kTab && (r.controlKeys & control::kShift)) {
    for (int i = 0; i < repeat; ++i) out.keys.push_back({0, pcScanCode(r)});
    return;
  }
  // Wine's console gives Esc without its character.
  const char32_t code = unit == 0 && r.virtualKey == vk::kEscape ? 27 : unit;
  if (code != 0) {
    character(code, repeat, out);
    return;
  }
  for (int i = 0; i < repeat; ++i) out.keys.push_back({0, pcScanCode(r)});
}

}  // namespace con::win32
