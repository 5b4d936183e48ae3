// The fields of a log line, found a word at a time where the line is long enough.
#include "kvlog/log_line.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "kvlog/tally_index.h"

namespace kvlog {

namespace {

using tallyindex::load64;

// Bit 7 of each byte of x that equals c, and no other bit (exact, without false matches).
uint64_t bytesEqual(uint64_t x, uint8_t c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t y = x ^ (0x0101010101010101u * c);
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

// The index of the first byte set in a bytesEqual mask (little-endian), or `none`.
std::size_t firstByte(uint64_t mask, std::size_t none) {
  return mask ? static_cast<std::size_t>(std::countr_zero(mask) / 8) : none;
}

std::size_t firstBlank(std::string_view line) {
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
std::string_view callField(std::string_view line) {
  if (line.size() <= 50) return {};
  const char* call = line.data() + 50;
  std::size_t n = std::min<std::size_t>(line.size() - 50, 6);
  if (line.size() >= 58) {
    const uint64_t w = load64(call);
    // The first "-" cuts the call, unless it stands in the first three places.
    const std::size_t dash = firstByte(bytesEqual(w, '-') & 0x0000808080808080u, 6);
    if (dash >= 3) n = std::min(n, dash);
    n = std::min(n, firstByte(bytesEqual(w, ' ') & 0x0000808080808080u, 6));
    return {call, n};
  }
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

}  // namespace

LineFields lineFields(std::string_view line) {
  LineFields f;
  const std::size_t length = line.size();
  f.suspect = isSuspect(line);
  f.date = line.substr(0, 8);
  f.entry = isEntry(line);
  f.call = callField(line);

  // As long as the column of the line's first blank: 9 in the usual form, giving 43-49.
  const std::size_t blank = firstBlank(line);
  if (blank < length && length > 42) {
    f.frequency = line.substr(42, std::min<std::size_t>(blank + 1, 7));
  }
  return f;
}

}  // namespace kvlog
