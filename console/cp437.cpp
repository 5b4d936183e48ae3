#include "console/cp437.h"

#include <array>

namespace con {
namespace {

// UTF-8 of every code; the control codes show as the PC drew them.
static const char* const kUtf8[256] = {
    // 0x00-0x0F: blank and the face, suit and bullet glyphs
    " ",
    "☺",
    "☻",
    "♥",
    "♦",
    "♣",
    "♠",
    "•",
    "◘",
    "○",
    "◙",
    "♂",
    "♀",
    "♪",
    "♫",
    "☼",
    // 0x10-0x1F: pointers, arrows and marks
    "►",
    "◄",
    "↕",
    "‼",
    "¶",
    "§",
    "▬",
    "↨",
    "↑",
    "↓",
    "→",
    "←",
    "∟",
    "↔",
    "▲",
    "▼",
    // 0x20-0x2F: ASCII
    " ",
    "!",
    "\"",
    "#",
    "$",
    "%",
    "&",
    "'",
    "(",
    ")",
    "*",
    "+",
    ",",
    "-",
    ".",
    "/",
    // 0x30-0x3F: ASCII
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    ":",
    ";",
    "<",
    "=",
    ">",
    "?",
    // 0x40-0x4F: ASCII
    "@",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    // 0x50-0x5F: ASCII
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "[",
    "\\",
    "]",
    "^",
    "_",
    // 0x60-0x6F: ASCII
    "`",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    // 0x70-0x7F: ASCII, and the house glyph for 127
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "{",
    "|",
    "}",
    "~",
    "⌂",
    // 0x80-0x8F: accented letters
    "Ç",
    "ü",
    "é",
    "â",
    "ä",
    "à",
    "å",
    "ç",
    "ê",
    "ë",
    "è",
    "ï",
    "î",
    "ì",
    "Ä",
    "Å",
    // 0x90-0x9F: accented letters and currency
    "É",
    "æ",
    "Æ",
    "ô",
    "ö",
    "ò",
    "û",
    "ù",
    "ÿ",
    "Ö",
    "Ü",
    "¢",
    "£",
    "¥",
    "₧",
    "ƒ",
    // 0xA0-0xAF: accented letters and punctuation
    "á",
    "í",
    "ó",
    "ú",
    "ñ",
    "Ñ",
    "ª",
    "º",
    "¿",
    "⌐",
    "¬",
    "½",
    "¼",
    "¡",
    "«",
    "»",
    // 0xB0-0xBF: shades and box drawing
    "░",
    "▒",
    "▓",
    "│",
    "┤",
    "╡",
    "╢",
    "╖",
    "╕",
    "╣",
    "║",
    "╗",
    "╝",
    "╜",
    "╛",
    "┐",
    // 0xC0-0xCF: box drawing
    "└",
    "┴",
    "┬",
    "├",
    "─",
    "┼",
    "╞",
    "╟",
    "╚",
    "╔",
    "╩",
    "╦",
    "╠",
    "═",
    "╬",
    "╧",
    // 0xD0-0xDF: box drawing and blocks
    "╨",
    "╤",
    "╥",
    "╙",
    "╘",
    "╒",
    "╓",
    "╫",
    "╪",
    "┘",
    "┌",
    "█",
    "▄",
    "▌",
    "▐",
    "▀",
    // 0xE0-0xEF: Greek letters and mathematics
    "α",
    "ß",
    "Γ",
    "π",
    "Σ",
    "σ",
    "µ",
    "τ",
    "Φ",
    "Θ",
    "Ω",
    "δ",
    "∞",
    "φ",
    "ε",
    "∩",
    // 0xF0-0xFF: mathematics, the square and the no-break space
    "≡",
    "±",
    "≥",
    "≤",
    "⌠",
    "⌡",
    "÷",
    "≈",
    "°",
    "∙",
    "·",
    "√",
    "ⁿ",
    "²",
    "■",
    "\u00A0",
};

// ASCII stand-ins, 16 codes a row.
static const char kAscii[257] =
    " oo*****#o#mfdd*"   // 0x00-0x0F: faces, suits, bullets
    "><|!PS_|^v><L-^v"   // 0x10-0x1F: pointers and arrows
    " !\"#$%&'()*+,-./"  // 0x20-0x2F: ASCII
    "0123456789:;<=>?"   // 0x30-0x3F: ASCII
    "@ABCDEFGHIJKLMNO"   // 0x40-0x4F: ASCII
    "PQRSTUVWXYZ[\\]^_"  // 0x50-0x5F: ASCII
    "`abcdefghijklmno"   // 0x60-0x6F: ASCII
    "pqrstuvwxyz{|}~^"   // 0x70-0x7F: ASCII and the house
    "CueaaaaceeeiiiAA"   // 0x80-0x8F: accented letters
    "EaAooouuyOUcLYPf"   // 0x90-0x9F: accented letters and currency
    "aiounNao?--%%!<>"   // 0xA0-0xAF: letters and punctuation
    "###|++++++|+++++"   // 0xB0-0xBF: shades and box drawing
    "++++-++++++++=++"   // 0xC0-0xCF: box drawing
    "+++++++++++#####"   // 0xD0-0xDF: box drawing and blocks
    "aBGpSsutFTOd8pen"   // 0xE0-0xEF: Greek letters and mathematics
    "=+><()/~o..vn2# ";  // 0xF0-0xFF: mathematics, square, no-break space

char32_t decodeUtf8(const char* s) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (u[0] < 0x80) return u[0];
  if (u[0] < 0xE0) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
  if (u[0] < 0xF0) return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
  return ((u[0] & 0x07u) << 18) | ((u[1] & 0x3Fu) << 12) | ((u[2] & 0x3Fu) << 6) | (u[3] & 0x3Fu);
}

// The code points of codes 128-255, decoded once from the table.
const std::array<char32_t, 128>& upperCodePoints() {
  static const std::array<char32_t, 128> points = [] {
    std::array<char32_t, 128> p{};
    for (int i = 0; i < 128; ++i) p[i] = decodeUtf8(kUtf8[128 + i]);
    return p;
  }();
  return points;
}

}  // namespace

std::string_view cp437ToUtf8(uint8_t code) {
  return kUtf8[code];
}

int unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint <= 126) return static_cast<int>(codePoint);
  if (codePoint < 128) return -1;
  const auto& points = upperCodePoints();
  for (int i = 0; i < 128; ++i)
    if (points[i] == codePoint) return 128 + i;
  return -1;
}

char cp437ToAscii(uint8_t code) {
  return kAscii[code];
}

}  // namespace con
