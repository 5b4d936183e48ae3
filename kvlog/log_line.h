// The rules of one log line, apart from any screen: which lines are entries, which look
// wrong, and the fields that the scan counts, found a word at a time where the line is long
// enough. Loading, the search and the report use them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "kvlog/tally_index.h"

namespace kvlog {

// The date separator of an entry: "/" when the line's first "/" stands at column 3 (the
// month-first form mm/dd/yy), "." when its first "." does (dd.mm.yy); 0 for any other line.
inline char entrySeparator(std::string_view line) {
  if (line.size() < 3) return 0;
  const char c = line[2];
  return (c == '/' || c == '.') && line[0] != c && line[1] != c ? c : 0;
}

// An entry: a line whose first "/" or whose first "." stands at column 3.
inline bool isEntry(std::string_view line) {
  return entrySeparator(line) != 0;
}

// A suspect line: shorter than 53 characters, without its first "-" at column 16.
inline bool isSuspect(std::string_view line) {
  return line.size() < 53 && line.find('-') != 15;
}

// What the fields of a line of 58 characters or more come to, which is never suspect: each
// field lies inside the line and is found in a word or two. The date is columns 1 to 8.
struct WideFields {
  bool entry = false;
  uint8_t frequencyLength = 0;  // from column 43
  uint8_t callLength = 0;       // from column 51
};
// False when the line has no blank among its first 16 characters: lineFields finds that one.
inline bool wideFields(std::string_view line, WideFields& f);

// The fields the scan takes from one log line.
struct LineFields {
  bool entry = false;    // a date separator at column 3
  bool suspect = false;  // short and without "-" at column 16
  std::string_view call, date, frequency;
};
// Inline, with the word-at-a-time pieces it is made of: the scan takes it for every line.
inline LineFields lineFields(std::string_view line);

namespace linefields {

using tallyindex::load64;

// Bit 7 of each byte of x that equals c, and no other bit (exact, without false matches).
inline uint64_t bytesEqual(uint64_t x, uint8_t c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t y = x ^ (0x0101010101010101u * c);
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

// The index of the first byte set in a bytesEqual mask (little-endian), or `none`.
inline std::size_t firstByte(uint64_t mask, std::size_t none) {
  return mask ? static_cast<std::size_t>(std::countr_zero(mask) / 8) : none;
}

// The length of a call field from the eight bytes at its start: the first "-" cuts the call,
// unless it stands in the first three places, and so does the first blank. Without a branch,
// since where a call has its blank or its "-" follows no pattern.
inline std::size_t callLength(uint64_t w) {
  constexpr uint64_t kSix = 0x0000808080808080u, kFirstThree = 0x808080u, kStop = 0x80ull << 48;
  const uint64_t dashes = bytesEqual(w, '-') & kSix;
  const uint64_t cutting = dashes & (0 - static_cast<uint64_t>((dashes & kFirstThree) == 0));
  const uint64_t ends = cutting | (bytesEqual(w, ' ') & kSix) | kStop;
  return static_cast<std::size_t>(std::countr_zero(ends) / 8);
}

// The same from bit masks of the "-" and the blanks among the call's bytes (bit i for byte i).
inline std::size_t callLengthOf(uint32_t dashes, uint32_t blanks) {
  constexpr uint32_t kSix = 0x3F, kFirstThree = 0x7, kStop = 0x40;
  dashes &= kSix;
  const uint32_t cutting = dashes & (0 - static_cast<uint32_t>((dashes & kFirstThree) == 0));
  return static_cast<std::size_t>(std::countr_zero(cutting | (blanks & kSix) | kStop));
}

[[gnu::always_inline]] inline std::size_t firstBlank(std::string_view line) {
  const char* p = line.data();
  std::size_t i = 0;
  // Eight bytes at a time while they lie inside the line; the usual line has it at column 9.
  for (; i + 8 <= line.size(); i += 8) {
    if (const uint64_t m = bytesEqual(load64(p + i), ' ')) return i + firstByte(m, 0);
  }
  while (i < line.size() && p[i] != ' ') ++i;
  return i;
}

// The call field, columns 51 to 56, cut before a station number and before a blank.
[[gnu::always_inline]] inline std::string_view callField(std::string_view line) {
  if (line.size() <= 50) return {};
  const char* call = line.data() + 50;
  std::size_t n = std::min<std::size_t>(line.size() - 50, 6);
  if (line.size() >= 58) return {call, callLength(load64(call))};
  for (std::size_t i = 0; i < n; ++i) {
    if (call[i] == '-') {
      if (i >= 3) n = i;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (call[i] == ' ') {
      n = i;
      break;
    }
  }
  return {call, n};
}

}  // namespace linefields

namespace linefields {

// What wideFields sets once the first blank and the call's length are found.
[[gnu::always_inline]] inline void finishWide(std::string_view line, std::size_t blank,
                                              std::size_t callLength, WideFields& f) {
  f.entry = isEntry(line);
  // The frequency is as long as the column of the line's first blank: 9 in the usual form,
  // giving 43-49.
  f.frequencyLength = static_cast<uint8_t>(std::min<std::size_t>(blank + 1, 7));
  f.callLength = static_cast<uint8_t>(callLength);
}

// wideFields a word at a time, what the ARM builds run.
[[gnu::always_inline]] inline bool wideFieldsPortable(std::string_view line, WideFields& f) {
  const char* p = line.data();
  std::size_t blank;
  if (const uint64_t m = bytesEqual(load64(p), ' ')) {
    blank = firstByte(m, 0);
  } else if (const uint64_t m8 = bytesEqual(load64(p + 8), ' ')) {
    blank = 8 + firstByte(m8, 0);
  } else {
    return false;
  }
  finishWide(line, blank, callLength(load64(p + 50)), f);
  return true;
}

#if defined(__SSE2__)
// Columns 1-16 and 43-58 in two loads, the blanks and the "-" of the call among them.
[[gnu::always_inline]] inline bool wideFieldsSse2(std::string_view line, WideFields& f) {
  const char* p = line.data();
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 42));
  const auto bits = [](__m128i v, __m128i c) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
  };
  const uint32_t headBlanks = bits(head, blanks);
  if (headBlanks == 0) return false;
  finishWide(line, static_cast<std::size_t>(std::countr_zero(headBlanks)),
             callLengthOf(bits(tail, _mm_set1_epi8('-')) >> 8, bits(tail, blanks) >> 8), f);
  return true;
}
#endif

}  // namespace linefields

[[gnu::always_inline]] inline bool wideFields(std::string_view line, WideFields& f) {
#if defined(__SSE2__)
  return linefields::wideFieldsSse2(line, f);
#else
  return linefields::wideFieldsPortable(line, f);
#endif
}

[[gnu::always_inline]] inline LineFields lineFields(std::string_view line) {
  LineFields f;
  const std::size_t length = line.size();
  f.suspect = isSuspect(line);
  f.date = line.substr(0, 8);
  f.entry = isEntry(line);
  f.call = linefields::callField(line);

  // As long as the column of the line's first blank: 9 in the usual form, giving 43-49.
  const std::size_t blank = linefields::firstBlank(line);
  if (blank < length && length > 42) {
    f.frequency = line.substr(42, std::min<std::size_t>(blank + 1, 7));
  }
  return f;
}

}  // namespace kvlog
