// Code page 437: the PC character set of the screen cells.
#pragma once

#include <cstdint>
#include <string_view>

namespace con {

// UTF-8 for each of the 256 codes; codes 0-31 and 127 give their PC glyphs (☺, ♦, ⌂ ...).
std::string_view cp437ToUtf8(uint8_t code);

// The code page 437 code of a Unicode character among codes 32-126 and 128-255, or -1.
int unicodeToCp437(char32_t codePoint);

// A printable ASCII stand-in for terminals that cannot show UTF-8.
char cp437ToAscii(uint8_t code);

}  // namespace con
