// Finding a tally value through the hash index: inline, since the scan does it three times a
// line. A name is packed into two words: byte i of the name in bits 8i to 8i+7 of `low`
// (bytes 8 to 10 in `high`), its length in the top byte of `high`; on a little-endian machine
// that is how a slot's TallyName lies in memory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kvlog/kvlog.h"
#include "kvlog/tally.h"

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

// The same key for a name of 1 to 8 bytes at p when 8 bytes from p may be read; the mask of
// its bytes from a table, one load where a shift by a count takes four steps.
inline constexpr uint64_t kLowBytes[9] = {0,
                                          0xFF,
                                          0xFFFF,
                                          0xFFFFFF,
                                          0xFFFFFFFF,
                                          0xFFFFFFFFFF,
                                          0xFFFFFFFFFFFF,
                                          0xFFFFFFFFFFFFFF,
                                          0xFFFFFFFFFFFFFFFF};

inline Tally::Bucket packWide(const char* p, std::size_t n) {
  Tally::Bucket key;
  key.low = load64(p) & kLowBytes[n];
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

// What an index's size decides of a probe; an index has at least four groups.
struct IndexShape {
  int groupShift;     // the product's bits below the group's
  int tagShift;       // the bits of a bucket below the tag
  uint32_t slotMask;  // the same bits as a mask
};

inline IndexShape shapeOf(std::size_t groups) {
  const int groupBits = std::bit_width(groups - 1);
  const int bits = groupBits + std::bit_width(kGroupBuckets - 1);
  return {64 - groupBits, bits, static_cast<uint32_t>((uint64_t{1} << bits) - 1)};
}

// Fibonacci hashing: the top bits of the product pick a group, and every bit of the name
// reaches them. An index of 2^k buckets holds fewer than 2^(k-1) slots, so a slot's position
// + 1 fits in the low k bits of its bucket; the other bits carry more bits of the product as
// a tag, so that a bucket of another name is passed without reading its slot. The tag's top
// bit is always set, so that no tag is a free bucket's.
inline uint64_t hashOf(const Tally::Bucket& key) {
  const uint64_t x = key.low ^ (static_cast<uint64_t>(key.high) << 29);
  return x * 0x9E3779B97F4A7C15u;
}

[[gnu::always_inline]] inline Probe probeFrom(uint64_t hash, const IndexShape& shape) {
  return {static_cast<std::size_t>(hash >> shape.groupShift),
          static_cast<uint32_t>((hash >> 32) << shape.tagShift) | 0x80000000u, shape.slotMask};
}

[[gnu::always_inline]] inline Probe probeWith(const Tally::Bucket& key, const IndexShape& shape) {
  return probeFrom(hashOf(key), shape);
}

inline Probe probeOf(const Tally::Bucket& key, std::size_t groups) {
  return probeWith(key, shapeOf(groups));
}

// The buckets of a group that carry the tag, and those that are free, as bit masks; without a
// branch on any bucket, so that only the outcome decides the way on and the next line's search
// need not wait for this one's memory. The portable forms are what the ARM builds run.
inline uint32_t taggedBucketsPortable(const Tally::BucketGroup& group, const Probe& probe) {
  uint32_t tagged = 0;
  for (std::size_t i = 0; i < kGroupBuckets; ++i)
    tagged |= static_cast<uint32_t>((group.buckets[i] & ~probe.slotMask) == probe.tag) << i;
  return tagged;
}

inline uint32_t freeBucketsPortable(const Tally::BucketGroup& group) {
  uint32_t free = 0;
  for (std::size_t i = 0; i < kGroupBuckets; ++i)
    free |= static_cast<uint32_t>(group.buckets[i] == 0) << i;
  return free;
}

#if defined(__SSE2__)
static_assert(kGroupBuckets == 16);

// Sixteen compares of four buckets each, packed to one bit a bucket.
template <class Compare>
[[gnu::always_inline]] inline uint32_t bucketMask(const Tally::BucketGroup& group, Compare four) {
  const auto* q = reinterpret_cast<const __m128i*>(group.buckets);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(
      _mm_packs_epi32(four(q[0]), four(q[1])), _mm_packs_epi32(four(q[2]), four(q[3])))));
}

[[gnu::always_inline]] inline uint32_t taggedBucketsSse2(const Tally::BucketGroup& group,
                                                         const Probe& probe) {
  const __m128i tag = _mm_set1_epi32(static_cast<int>(probe.tag));
  const __m128i tagBits = _mm_set1_epi32(static_cast<int>(~probe.slotMask));
  return bucketMask(group,
                    [&](__m128i v) { return _mm_cmpeq_epi32(_mm_and_si128(v, tagBits), tag); });
}

inline uint32_t freeBucketsSse2(const Tally::BucketGroup& group) {
  return bucketMask(group, [](__m128i v) { return _mm_cmpeq_epi32(v, _mm_setzero_si128()); });
}
#endif

[[gnu::always_inline]] inline uint32_t taggedBuckets(const Tally::BucketGroup& group,
                                                     const Probe& probe) {
#if defined(__SSE2__)
  return taggedBucketsSse2(group, probe);
#else
  return taggedBucketsPortable(group, probe);
#endif
}

inline uint32_t freeBuckets(const Tally::BucketGroup& group) {
#if defined(__SSE2__)
  return freeBucketsSse2(group);
#else
  return freeBucketsPortable(group);
#endif
}

// An index covers a table's slots while it has more than twice as many buckets: a group then
// seldom fills, and a slot's position + 1 fits in the bits below the tag (see hashOf).
inline bool indexCovers(std::size_t buckets, std::size_t slots) {
  return buckets > 2 * slots;
}

// Counts name (non-empty, at most the table's maximum length), packed as key: the value counted
// last, or the slot that holds it from its own group on, or a new slot. The general way, for
// tallyValue and for what a Counter does not find at once; an index that does not cover the
// slots (none yet, or dropped after the load) is built afresh first.
void countName(Tally& table, std::string_view name, const Tally::Bucket& key);

// The number of the slot that holds key, found through the first bucket of its group under its
// tag, or 0: the one look that finds nearly every name.
[[gnu::always_inline]] inline uint32_t slotInGroup(const Tally::BucketGroup& group,
                                                   const TallySlot* slots, const Probe& probe,
                                                   const Tally::Bucket& key) {
  if (const uint32_t tagged = taggedBuckets(group, probe)) [[likely]] {
    const uint32_t slotNumber = group.buckets[std::countr_zero(tagged)] & probe.slotMask;
    if (sameName(slots[slotNumber - 1].name, key)) [[likely]]
      return slotNumber;
  }
  return 0;
}

// Counting into one table for the length of a scan, in front of countName: the table's arrays
// and what its index's size decides kept in registers (the counts' stores cannot be taken to
// change them), and taken again whenever countName may have grown them. A name found through
// its group's first bucket under its tag is counted here.
class Counter {
 public:
  explicit Counter(Tally& table) : table_(table) { take(); }
  // The longest name the table keeps.
  std::size_t maxName() const { return std::min(table_.maxName, kTallyNameMax); }

  // Counts name, packed as key.
  [[gnu::always_inline]] void count(std::string_view name, const Tally::Bucket& key) {
    if (memo_ != nullptr) {
      const std::size_t place = memoPlace(key);
      Tally::Bucket& remembered = memo_[place];
      if (sameName(remembered, key)) [[likely]] {
        ++memoCounts_[place];
        return;
      }
      settlePlace(place);
      return countInGroup(name, key, probeWith(key, shape_), remembered);
    }
    // A log repeats dates in runs, so the value counted last is tried first: 2 ms of the 18 ms
    // load. No value counted yet leaves the length, and so every name, out of last_.
    if (sameName(last_, key)) {
      ++slots_[last_.slot - 1].count;
      return;
    }
    countInGroup(name, key, probeWith(key, shape_), last_);
  }

  // Asks for the index group where count will look for key.
  void prefetch(uint64_t hash) const {
    if (indexed_) __builtin_prefetch(&index_[probeFrom(hash, shape_).group]);
  }

  // A name waiting for countQueued: its key and the hash its prefetch took.
  struct Queued {
    Tally::Bucket key;
    uint64_t hash;
  };

  // count for each of n names in turn, whose groups were asked for (prefetch) as they were
  // queued; the last value is left out, since what comes this way (the calls) seldom comes
  // twice in a row. The index's shape, arrays and the last slot are held in local variables,
  // which the stores of the counts cannot be taken to change: 1.5 ms of the 17 ms load.
  void countQueued(const Queued* queued, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      if (memo_ != nullptr || !indexed_) {
        const Queued& q = queued[i++];
        count(nameOf(q.key), q.key);
        continue;
      }
      const Tally::BucketGroup* const index = index_;
      TallySlot* const slots = slots_;
      const IndexShape shape = shape_;
      uint32_t lastSlot = 0;
      for (; i < n; ++i) {
        const Probe probe = probeFrom(queued[i].hash, shape);
        const uint32_t slotNumber = slotInGroup(index[probe.group], slots, probe, queued[i].key);
        if (slotNumber == 0) [[unlikely]]
          break;
        ++slots[slotNumber - 1].count;
        lastSlot = slotNumber;
      }
      if (lastSlot != 0) keepLast(queued[i - 1].key, lastSlot);
      // The general way for the name that stopped the run; it may grow the arrays.
      if (i < n) {
        countElsewhere(nameOf(queued[i].key), queued[i].key);
        ++i;
      }
    }
  }

  // The table's own last value is the counter's when it is let go, and its counts are whole.
  ~Counter() {
    table_.last = last_;
    settleMemo();
  }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

 private:
  // A small table (the channels of a log: 64 names or fewer) has a memo of 2^kMemoBits places
  // (16 KiB, so that two names seldom share one), a name and its slot in a place of their own:
  // one look finds nearly every name, where a group's buckets take a dozen steps: 2.3 to 3.6 ms
  // of the 18 ms load (bench/kvlog-load).
  static constexpr std::size_t kMemoSlots = 64;
  static constexpr int kMemoBits = 10;

  static std::size_t memoPlace(const Tally::Bucket& key) {
    return static_cast<std::size_t>(hashOf(key) >> (64 - kMemoBits));
  }

  // A packed key holds the name's bytes from its first word on.
  static std::string_view nameOf(const Tally::Bucket& key) {
    return {reinterpret_cast<const char*>(&key.low), key.high >> 24};
  }

  void keepLast(const Tally::Bucket& key, uint32_t slotNumber) {
    last_.low = key.low;
    last_.high = key.high;
    last_.slot = slotNumber;
  }

  // A name found through its group's first bucket under its tag, which `kept` remembers then.
  [[gnu::always_inline]] void countInGroup(std::string_view name, const Tally::Bucket& key,
                                           const Probe& probe, Tally::Bucket& kept) {
    if (indexed_) [[likely]] {
      if (const uint32_t slotNumber = slotInGroup(index_[probe.group], slots_, probe, key))
          [[likely]] {
        ++slots_[slotNumber - 1].count;
        // Word by word: a copy of the whole key would wait for the stores that made it.
        kept.low = key.low;
        kept.high = key.high;
        kept.slot = slotNumber;
        return;
      }
    }
    countElsewhere(name, key);
  }

  // countName, out of the scan's loop so that its registers serve the usual line.
  [[gnu::noinline]] void countElsewhere(std::string_view name, Tally::Bucket key) {
    table_.last = last_;
    countName(table_, name, key);
    take();
    // The name counted is the table's last one now.
    if (memo_ != nullptr) {
      const std::size_t place = memoPlace(key);
      settlePlace(place);
      memo_[place] = table_.last;
    }
  }

  // A memo place keeps its own count of the name it holds, added to the slot when the place
  // takes another name and when the counter is let go: the count's address then follows from
  // the name alone, and need not wait for the memo's answer: 0.3 ms of the load.
  void settlePlace(std::size_t place) {
    if (const uint32_t n = std::exchange(memoCounts_[place], 0))
      table_.slots[memo_[place].slot - 1].count += n;
  }

  void settleMemo() {
    if (memo_ == nullptr) return;
    for (std::size_t place = 0; place < memoPlaces_.size(); ++place) settlePlace(place);
  }

  void take() {
    slots_ = table_.slots.data();
    index_ = table_.index.data();
    indexed_ = indexCovers(bucketsOf(table_), table_.slots.size());
    if (indexed_) shape_ = shapeOf(table_.index.size());
    last_ = table_.last;
    if (table_.slots.size() <= kMemoSlots) {
      if (memoPlaces_.empty()) {
        memoPlaces_.resize(std::size_t{1} << kMemoBits);
        memoCountsOf_.resize(memoPlaces_.size());
      }
      memo_ = memoPlaces_.data();
      memoCounts_ = memoCountsOf_.data();
    } else {
      // The table has outgrown its memo: what the places found goes to the slots.
      settleMemo();
      memo_ = nullptr;
    }
  }

  Tally& table_;
  TallySlot* slots_ = nullptr;
  const Tally::BucketGroup* index_ = nullptr;
  bool indexed_ = false;  // the index covers the slots
  IndexShape shape_ = {};
  Tally::Bucket last_;
  Tally::Bucket* memo_ = nullptr;   // memoPlaces_ while the table is small
  uint32_t* memoCounts_ = nullptr;  // memoCountsOf_, the counts not yet in the slots
  std::vector<Tally::Bucket> memoPlaces_;
  std::vector<uint32_t> memoCountsOf_;
};

}  // namespace tallyindex
}  // namespace kvlog
