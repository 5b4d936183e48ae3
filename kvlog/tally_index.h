// Finding a tally value through the hash index: inline, since the scan does it three times a
// line. A name is packed into a bucket's words: byte i of the name in bits 8i to 8i+7 of
// `low` (bytes 8 to 10 in `high`), its length in the top byte of `high`.
#pragma once

#include <bit>
#include <cstring>
#include <string_view>

#include "kvlog/kvlog.h"

namespace kvlog {

// The scan and the index load a name eight bytes at a time and take its byte i from bits 8i
// to 8i+7, which only a little-endian processor gives.
static_assert(std::endian::native == std::endian::little,
              "kvlog packs names with word loads that put the first byte lowest: on a "
              "big-endian host every load64 and load32 needs a byte swap");

namespace tallyindex {

inline uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t byteAt(const char* p, std::size_t i) {
  return static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
}

// A name of 1 to kTallyNameMax bytes, with loads that overlap inside it so that no byte
// outside it is read.
inline Tally::Bucket packName(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  Tally::Bucket key;
  key.high = static_cast<uint32_t>(n) << 24;
  if (n >= 8) {
    key.low = load64(p);
    if (n > 8) key.high |= static_cast<uint32_t>(load64(p + n - 8) >> (8 * (16 - n)));
  } else if (n >= 4) {
    key.low = load32(p) | load32(p + n - 4) << (8 * (n - 4));
  } else {
    key.low = byteAt(p, 0) | byteAt(p, n / 2) | byteAt(p, n - 1);
  }
  return key;
}

// The same key for a name of 1 to 8 bytes at p when 8 bytes from p may be read.
inline Tally::Bucket packWide(const char* p, std::size_t n) {
  Tally::Bucket key;
  key.low = load64(p) & (n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1);
  key.high = static_cast<uint32_t>(n) << 24;
  return key;
}

inline bool sameName(const Tally::Bucket& a, const Tally::Bucket& b) {
  return a.low == b.low && a.high == b.high;
}

// Fibonacci hashing: the top bits of the product pick the bucket, and every bit of the name
// reaches them.
inline std::size_t bucketOf(const Tally::Bucket& key, std::size_t indexSize) {
  const uint64_t x = key.low ^ (static_cast<uint64_t>(key.high) << 29);
  // The shift counts in the product's 64 bits, whatever the width of size_t.
  const int shift = std::countl_zero(static_cast<uint64_t>(indexSize - 1));
  return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15u) >> shift);
}

// Stores a name that the table does not hold yet (key.slot is set here).
void addName(Tally& table, std::string_view name, Tally::Bucket key);

// Counts name (non-empty, at most the table's maximum length), packed as key.
inline void countName(Tally& table, std::string_view name, const Tally::Bucket& key) {
  if (table.last.slot != 0 && sameName(table.last, key)) {
    ++table.slots[table.last.slot - 1].count;
    return;
  }
  if (!table.index.empty()) {
    const std::size_t mask = table.index.size() - 1;
    for (std::size_t b = bucketOf(key, table.index.size()); table.index[b].slot != 0;
         b = (b + 1) & mask) {
      if (sameName(table.index[b], key)) {
        ++table.slots[table.index[b].slot - 1].count;
        table.last = table.index[b];
        return;
      }
    }
  }
  addName(table, name, key);
}

}  // namespace tallyindex
}  // namespace kvlog
