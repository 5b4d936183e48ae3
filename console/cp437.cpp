#include "console/cp437.h"

#include <array>
#include <cstring>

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

// The code points of codes 128-255, decoded once from the table.
const std::array<char32_t, 128>& upperCodePoints() {
  static const std::array<char32_t, 128> points = [] {
    std::array<char32_t, 128> p{};
    for (int i = 0; i < 128; ++i) p[i] = decodeUtf8(kUtf8[128 + i]).code;
    return p;
  }();
  return points;
}

}  // namespace

std::string_view cp437ToUtf8(uint8_t code) {
  return kUtf8[code];
}

const std::array<Glyph, 256>& utf8Glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (int code = 0; code < 256; ++code) {
      const std::string_view utf8 = kUtf8[code];
      std::memcpy(t[code].bytes, utf8.data(), utf8.size());
      t[code].size = static_cast<uint8_t>(utf8.size());
    }
    return t;
  }();
  return table;
}

char cp437ToAscii(uint8_t code) {
  return kAscii[code];
}

std::string_view glyph(uint8_t code, bool utf8) {
  if (!utf8) return std::string_view(&kAscii[code], 1);
  const Glyph& g = utf8Glyphs()[code];
  return std::string_view(g.bytes, g.size);
}

int unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint <= 126) return static_cast<int>(codePoint);
  if (codePoint < 128) return -1;
  const auto& points = upperCodePoints();
  for (int i = 0; i < 128; ++i)
    if (points[i] == codePoint) return 128 + i;
  return -1;
}

int utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

bool utf8Continues(uint8_t lead, int index, uint8_t byte) {
  if (index > 1) return byte >= 0x80 && byte <= 0xbf;
  switch (lead) {
    case 0xe0:
      return byte >= 0xa0 && byte <= 0xbf;
    case 0xed:
      return byte >= 0x80 && byte <= 0x9f;
    case 0xf0:
      return byte >= 0x90 && byte <= 0xbf;
    case 0xf4:
      return byte >= 0x80 && byte <= 0x8f;
    default:
      return byte >= 0x80 && byte <= 0xbf;
  }
}

Utf8Char decodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<uint8_t>(text[0]);
  const int length = utf8SequenceLength(lead);
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) return {};
  char32_t code = lead & (0x7f >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if (!utf8Continues(lead, i, next)) return {};
    code = code << 6 | (next & 0x3f);
  }
  return {code, static_cast<std::size_t>(length)};
}

std::string screenCodes(std::string_view text, Lacking lacking) {
  std::string codes;
  codes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text.substr(i));
    if (c.length == 0) {  // ASCII, or a byte that is not UTF-8
      codes += text[i++];
      continue;
    }
    const int code = unicodeToCp437(c.code);
    if (code >= 0)
      codes += static_cast<char>(code);
    else if (lacking == Lacking::Question)
      codes += '?';
    else if (lacking == Lacking::KeepBytes)
      codes.append(text.substr(i, c.length));
    i += c.length;
  }
  return codes;
}

uint8_t lettersOnlyUpper(int code) {
  return static_cast<uint8_t>(code >= 'a' && code <= 'z' ? code - 32 : code);
}

}  // namespace con
