/*
 * Converts text between UTF-16 and UTF-8 in both directions while keeping unpaired surrogates.
 * toUtf8 joins surrogate pairs into one code and hands each code to appendUtf8; toUtf16 takes
 * sequences apart with decodeAt and splits large codes into pairs again. Neither direction fails:
 * bytes that decodeAt refuses become replacement characters.
 */
#include "console/win32_text.h"

#include <cstdint>

namespace con::win32 {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Surrogates are not refused: 0xD800 falls into the three-byte branch and gives ED A0 80. The code
// must not exceed 0x10FFFF, the most that a joined pair can give.
void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code (a surrogate included) of the well-formed sequence at text[i], and its length;
// 0 when the bytes there start none.
std::size_t decodeAt(std::string_view text, std::size_t i, char32_t* code) {
  const auto lead = static_cast<uint8_t>(text[i]);
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 would pass U+10FFFF.
  const std::size_t length = lead < 0x80    ? 1
                             : lead < 0xC2  ? 0
                             : lead < 0xE0  ? 2
                             : lead < 0xF0  ? 3
                             : lead <= 0xF4 ? 4
                                            : 0;
  if (length == 0 || text.size() - i < length) return 0;
  if (length == 1) {
    *code = lead;
    return 1;
  }
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
  // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  // E0 80 80 decodes to 0, below the 0x800 that three bytes need, and F4 90 80 80 to 0x110000;
  // both are refused. Surrogate values pass on purpose.
  if (value < kLeast[length] || value > 0x10FFFF) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (isHighSurrogate(code) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, code);
  }
  return out;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = decodeAt(text, i, &code);
    if (length == 0) {
      out += kReplacement;
      // Moves on by a single byte, so that a valid character right after the bad byte is still
      // found; a cut-off E2 82 therefore gives two replacements.
      ++i;
      continue;
    }
    i += length;
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      // A decoded surrogate goes out as its own unit, so a high and a low one in a row form a pair
      // without further work.
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

}  // namespace con::win32
