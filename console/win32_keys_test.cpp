/*
 * Runs hand-made console records through KeyTranslator and compares the keys that come out. Each
 * row of one table holds the records of a situation in the order they arrive, the keys expected
 * and whether a resize is noted. A row gets its own translator and its own Translated, to which
 * take appends record by record; both key lists are then turned into text for the comparison. To
 * cover another situation, add a row.
 */
#include "console/win32_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace con::win32 {
namespace {

InputRecord down(uint16_t virtualKey, uint16_t scanCode, char16_t ch, uint32_t controlKeys = 0,
                 uint16_t repeat = 1) {
  // The values follow the field order of InputRecord, so the repeat count, last among the
  // parameters here, comes third. Neighbouring fields share integer types: a reordering of the
  // struct could still compile and put values in the wrong fields.
  return {InputRecord::Type::Key, true, repeat, virtualKey, scanCode, ch, controlKeys};
}
InputRecord up(uint16_t virtualKey, uint16_t scanCode, char16_t ch, uint32_t controlKeys = 0) {
  return {InputRecord::Type::Key, false, 1, virtualKey, scanCode, ch, controlKeys};
}
InputRecord resize() {
  // The other fields keep their defaults; take returns on a resize before it reads them.
  return {InputRecord::Type::Resize};
}

std::string show(const std::vector<Key>& keys) {
  std::string s;
  // Both halves are printed as numbers, so Enter shows as (13,0) instead of a raw line end in a
  // failure message.
  for (Key k : keys) s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

struct RecordCase {
  const char* what;
  // The order counts: a high surrogate waits in the translator for the record after it.
  std::vector<InputRecord> records;
  std::vector<Key> keys;
  bool resized = false;
};

constexpr uint32_t kLeftAlt = control::kLeftAlt;

TEST(Win32Keys, RecordsGiveTheKeysTheyName) {
  const RecordCase cases[] = {
      {"a letter, pressed and released", {down('A', 30, u'a'), up('A', 30, u'a')}, {{'a', 0}}},
      {"Enter and Esc", {down(0x0D, 28, u'\r'), down(0x1B, 1, 0x1B)}, {{13, 0}, {27, 0}}},
      {"Esc without its character, as Wine gives it", {down(0x1B, 1, 0)}, {{27, 0}}},
      {"Backspace", {down(0x08, 14, 8)}, {{8, 0}}},
      {"held: the repeat count", {down('X', 45, u'x', 0, 3)}, {{'x', 0}, {'x', 0}, {'x', 0}}},
      {"a key without a character: its own scan code",
       {down(0x26, 72, 0, control::kEnhanced), down(0x70, 59, 0), down(0x22, 81, 0)},
       {{0, 72}, {0, 59}, {0, 81}}},
      {"F11 and F12 as the BIOS codes them",
       {down(0x7A, 87, 0), down(0x7B, 88, 0)},
       {{0, 133}, {0, 134}}},
      {"Shift-Tab", {down(0x09, 15, u'\t', control::kShift)}, {{0, 15}}},
      {"a held arrow", {down(0x28, 80, 0, control::kEnhanced, 2)}, {{0, 80}, {0, 80}}},
      {"Shift, Ctrl, Alt and Caps Lock alone type nothing",
       {down(0x10, 42, 0, control::kShift), down(0x11, 29, 0, control::kLeftCtrl),
        down(0x12, 56, 0, kLeftAlt), up(0x12, 56, 0), down(0x14, 58, 0)},
       {}},
      {"a character of the PC set, and one it lacks told as such",
       {down(0xDE, 40, u'\u00e4'), down('E', 18, u'\u20ac')},
       {{0x84, 0}, {0, kNotInPcSet}}},
      {"Ctrl-C is key 3, Ctrl-Z key 26",
       {down('C', 46, 3, control::kLeftCtrl), down('Z', 44, 26, control::kLeftCtrl)},
       {{3, 0}, {26, 0}}},
      {"Ctrl-Break as a record breaks as Ctrl-C",
       {down(0x03, 70, 0, control::kRightCtrl)},
       {{3, 0}}},
      {"Alt with a letter: 0 and its scan code", {down('X', 45, u'x', kLeftAlt)}, {{0, 45}}},
      {"AltGr types its character",
       {down('Q', 16, u'@', control::kRightAlt | control::kLeftCtrl)},
       {{'@', 0}}},
      {"Alt+numpad: the digits type nothing, Alt's release the character",
       {down(0x12, 56, 0, kLeftAlt), down(0x60, 82, 0, kLeftAlt), down(0x61, 79, 0, kLeftAlt),
        up(0x61, 79, 0, kLeftAlt), down(0x63, 81, 0, kLeftAlt), down(0x60, 82, 0, kLeftAlt),
        up(0x12, 56, u'\u00e9')},
       {{0x82, 0}}},
      {"Alt+numpad with Num Lock off",
       {down(0x2D, 82, 0, kLeftAlt), up(0x12, 56, u'A')},
       {{'A', 0}}},
      {"another key's release types nothing", {up('A', 30, u'a'), up(0x0D, 28, u'\r')}, {}},
      {"a surrogate pair is one character (beyond the PC set)",
       {down(0, 0, 0xD83D), down(0, 0, 0xDE00), down('A', 30, u'a')},
       {{0, kNotInPcSet}, {'a', 0}}},
      {"a lone surrogate types nothing and spoils nothing",
       {down(0, 0, 0xDE00), down(0, 0, 0xD83D), down('B', 48, u'b')},
       {{'b', 0}}},
      {"a resize", {resize(), down('A', 30, u'a')}, {{'a', 0}}, true},
  };
  for (const RecordCase& c : cases) {
    // A new translator for each row, or a high surrogate left by one row could join a low one in
    // the next; within a row it must stay the same one, since a pair spans two records.
    KeyTranslator translator;
    Translated out;
    for (const InputRecord& r : c.records) translator.take(r, out);
    EXPECT_EQ(show(out.keys), show(c.keys)) << c.what;
    EXPECT_EQ(out.resized, c.resized) << c.what;
  }
}

}  // namespace
}  // namespace con::win32
