// Finding a tally value through the hash index: inline, since the scan does it three times a
// line. A name is packed into two words: byte i of the name in bits 8i to 8i+7 of `low`
// (bytes 8 to 10 in `high`), its length in the top byte of `high`; on a little-endian machine
// that is how a slot's TallyName lies in memory.
#pragma once

#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A slot's name as a key: the name's bytes are the packed form already.
inline bool sameName(const TallyName& name, const Tally::Bucket& key) {
  return load64(name.bytes) == key.low && load32(name.bytes + 8) == key.high;
}

inline Tally::Bucket keyOf(const TallyName& name) {
  Tally::Bucket key;
  key.low = load64(name.bytes);
  key.high = static_cast<uint32_t>(load32(name.bytes + 8));
  return key;
}

// Where the search for a name starts in an index, and what the name leaves in its bucket.
struct Probe {
  std::size_t group;
  uint32_t tag;       // the bits above slotMask
  uint32_t slotMask;  // the bits of a slot's position + 1
};

constexpr std::size_t kGroupBuckets = sizeof(Tally::BucketGroup::buckets) / sizeof(uint32_t);

inline std::size_t bucketsOf(const Tally& table) {
  return table.index.size() * kGroupBuckets;
}

// Fibonacci hashing: the top bits of the product pick a group, and every bit of the name
// reaches them. An index of 2^k buckets holds fewer than 2^(k-1) slots, so a slot's position
// + 1 fits in the low k bits of its bucket; the other bits carry more bits of the product as
// a tag, so that a bucket of another name is passed without reading its slot.
inline Probe probeOf(const Tally::Bucket& key, std::size_t groups) {
  const uint64_t x = key.low ^ (static_cast<uint64_t>(key.high) << 29);
  const uint64_t product = x * 0x9E3779B97F4A7C15u;
  const int groupBits = std::bit_width(groups - 1);
  const int bits = groupBits + std::bit_width(kGroupBuckets - 1);
  return {static_cast<std::size_t>(groupBits == 0 ? 0 : product >> (64 - groupBits)),
          static_cast<uint32_t>((product >> 32) << bits),
          static_cast<uint32_t>((uint64_t{1} << bits) - 1)};
}

// The buckets of a group that carry the tag, and those that are free, as bit masks. Without
// a branch on any bucket, so that only the outcome decides the way on and the next line's
// search need not wait for this one's memory.
struct GroupMatch {
  uint32_t tagged = 0;
  uint32_t free = 0;
};

inline GroupMatch matchGroup(const Tally::BucketGroup& group, const Probe& probe) {
  GroupMatch m;
#if defined(__SSE2__)
  const __m128i tag = _mm_set1_epi32(static_cast<int>(probe.tag));
  const __m128i tagBits = _mm_set1_epi32(static_cast<int>(~probe.slotMask));
  // Four buckets at a time, written out: the shifts stay constants.
  const auto four = [&](int q) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(group.buckets) + q);
    const __m128i free = _mm_cmpeq_epi32(v, _mm_setzero_si128());
    const __m128i tagged = _mm_andnot_si128(free, _mm_cmpeq_epi32(_mm_and_si128(v, tagBits), tag));
    m.tagged |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(tagged))) << (4 * q);
    m.free |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(free))) << (4 * q);
  };
  four(0);
  four(1);
  four(2);
  four(3);
  static_assert(kGroupBuckets == 16);
#else
  for (std::size_t i = 0; i < kGroupBuckets; ++i) {
    const uint32_t v = group.buckets[i];
    m.tagged |= static_cast<uint32_t>((v != 0) & ((v & ~probe.slotMask) == probe.tag)) << i;
    m.free |= static_cast<uint32_t>(v == 0) << i;
  }
#endif
  return m;
}

// Builds the index afresh from the slots, with room for one more.
void rebuildIndex(Tally& table);

// Stores a name that the table does not hold yet, in the first free bucket of the group where
// its search ended.
void addName(Tally& table, std::string_view name, Tally::Bucket key, const Probe& probe,
             uint32_t freeBuckets);

// The whole search for name from its own group on, which counts or stores it: for an index to
// be rebuilt, a tag that two names share, or a group that ran over into the next.
void searchName(Tally& table, std::string_view name, const Tally::Bucket& key);

// One more for slot slotNumber, which holds key.
inline void countSlot(Tally& table, const Tally::Bucket& key, uint32_t slotNumber) {
  ++table.slots[slotNumber - 1].count;
  table.last = key;
  table.last.slot = slotNumber;
}

// Counts name (non-empty, at most the table's maximum length), packed as key. Inline into
// the scan, what nearly every line needs: the value counted last, or a name that its own group
// holds under its tag or has a free bucket for.
[[gnu::always_inline]] inline void countName(Tally& table, std::string_view name,
                                             const Tally::Bucket& key) {
  if (table.last.slot != 0 && sameName(table.last, key)) {
    ++table.slots[table.last.slot - 1].count;
    return;
  }
  if (bucketsOf(table) > 2 * table.slots.size()) [[likely]] {
    const Probe probe = probeOf(key, table.index.size());
    const Tally::BucketGroup& group = table.index[probe.group];
    const GroupMatch m = matchGroup(group, probe);
    if (m.tagged != 0) {
      const uint32_t slotNumber = group.buckets[std::countr_zero(m.tagged)] & probe.slotMask;
      if (sameName(table.slots[slotNumber - 1].name, key)) return countSlot(table, key, slotNumber);
    } else if (m.free != 0) {
      return addName(table, name, key, probe, m.free);
    }
  }
  searchName(table, name, key);
}

}  // namespace tallyindex
}  // namespace kvlog
