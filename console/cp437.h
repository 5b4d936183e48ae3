// The code page: code page 437, the PC character set of the screen cells, against UTF-8, the
// host's. It owns the decoding of UTF-8, the glyph of every code, and host text as codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace con {

// UTF-8 for each of the 256 codes; codes 0-31 and 127 give their PC glyphs (☺, ♦, ⌂ ...).
std::string_view cp437ToUtf8(uint8_t code);

// The UTF-8 of a code padded to four bytes, so that a writer can copy it in one go.
struct alignas(8) Glyph {
  char bytes[4];
  uint8_t size;
};
const std::array<Glyph, 256>& utf8Glyphs();

// A printable ASCII stand-in for terminals that cannot show UTF-8.
char cp437ToAscii(uint8_t code);

// What a terminal gets for a cell's character, as UTF-8 or as its ASCII stand-in: never a
// control byte.
std::string_view glyph(uint8_t code, bool utf8);

// The code page 437 code of a Unicode character among codes 32-126 and 128-255, or -1.
int unicodeToCp437(char32_t codePoint);

// UTF-8 decoding, for whole texts and for bytes as they arrive.
// The length of the sequence that `lead` begins (2 to 4), or 0 for a byte that begins none.
int utf8SequenceLength(uint8_t lead);
// Whether `byte` may stand at position `index` (1 to 3) of a sequence begun by `lead`: the
// ranges leave out overlong forms, surrogates and code points above U+10FFFF.
bool utf8Continues(uint8_t lead, int index, uint8_t byte);
// The well-formed multi-byte character at the start of text; length 0 when there is none.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Char decodeUtf8(std::string_view text);

// What a UTF-8 character that the PC set lacks becomes in screenCodes.
enum class Lacking {
  Question,   // a "?"
  KeepBytes,  // its bytes, as they are
  Drop,       // nothing
};
// Host text as screen codes: a UTF-8 character becomes its code page 437 code; ASCII and
// bytes that are not UTF-8 stay as they are.
std::string screenCodes(std::string_view text, Lacking lacking);

// The letters-only upper case: a to z become A to Z, every other code stays.
uint8_t lettersOnlyUpper(int code);

}  // namespace con
