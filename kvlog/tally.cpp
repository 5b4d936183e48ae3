// The tally tables: counting values in first-appearance order, and the sorted call table.
#include "kvlog/tally.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "kvlog/tally_index.h"

namespace kvlog {

using Bucket = Tally::Bucket;
using tallyindex::Probe;

TallyName::TallyName(std::string_view text) {
  length = static_cast<uint8_t>(std::min(text.size(), kTallyNameMax));
  std::memcpy(bytes, text.data(), length);
}

namespace {

// The call sort of SortedCallTally: sortRange is its recursive step, swapCalls exchanges two
// slots.
using CallSlots = std::vector<TallySlot>;
void sortCalls(LogTallies& tallies);
void sortRange(CallSlots& t, int32_t lo, int32_t hi);
void swapCalls(CallSlots& t, int32_t a, int32_t b);

void clearTally(Tally& table) {
  table.slots.clear();
  table.index.clear();
  table.last = {};
}

// Puts slot position + 1 into the first free bucket on its name's way, which the index has.
void insertSlot(Tally& table, uint32_t slot) {
  Probe probe =
      tallyindex::probeOf(tallyindex::keyOf(table.slots[slot - 1].name), table.index.size());
  for (;; probe.group = (probe.group + 1) & (table.index.size() - 1)) {
    Tally::BucketGroup& group = table.index[probe.group];
    if (const uint32_t free = tallyindex::freeBuckets(group)) {
      group.buckets[std::countr_zero(free)] = probe.tag | slot;
      return;
    }
  }
}

// Builds the index afresh from the slots, with room for one more.
void rebuildIndex(Tally& table) {
  std::size_t groups = 4;
  while (!tallyindex::indexCovers(groups * tallyindex::kGroupBuckets, table.slots.size() + 1))
    groups *= 2;
  table.index.assign(groups, Tally::BucketGroup{});
  // The slots are read in order and their groups lie anywhere: asking for the group of a slot
  // some way ahead lets the memory fetch several at once: within the noise of
  // bench/kvlog-many-calls (0 to 4 ms of its 100 ms), where the index is rebuilt as it grows.
  constexpr std::size_t kAhead = 16;
  const std::size_t n = table.slots.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      const Bucket key = tallyindex::keyOf(table.slots[i + kAhead].name);
      __builtin_prefetch(&table.index[tallyindex::probeOf(key, groups).group], 1);
    }
    insertSlot(table, static_cast<uint32_t>(i + 1));
  }
}

// Stores a name that the table does not hold yet, in the first free bucket of the group where
// its search ended.
void addName(Tally& table, std::string_view name, Bucket key, const Probe& probe,
             uint32_t freeBuckets) {
  table.slots.push_back(TallySlot{TallyName(name), 1});
  key.slot = static_cast<uint32_t>(table.slots.size());
  if (!tallyindex::indexCovers(tallyindex::bucketsOf(table), table.slots.size())) {
    rebuildIndex(table);
  } else {
    table.index[probe.group].buckets[std::countr_zero(freeBuckets)] = probe.tag | key.slot;
  }
  table.last = key;
}

}  // namespace

void tallyindex::countName(Tally& table, std::string_view name, const Bucket& key) {
  // A log repeats dates and channels in runs.
  if (table.last.slot != 0 && sameName(table.last, key)) {
    ++table.slots[table.last.slot - 1].count;
    return;
  }
  if (!indexCovers(bucketsOf(table), table.slots.size())) rebuildIndex(table);
  Probe probe = probeOf(key, table.index.size());
  // Nothing is ever removed, so a name lies in the first group, from its own on, that had a
  // free bucket when it came; a group with a free bucket ends the search.
  for (;; probe.group = (probe.group + 1) & (table.index.size() - 1)) {
    const Tally::BucketGroup& group = table.index[probe.group];
    for (uint32_t tagged = taggedBuckets(group, probe); tagged != 0; tagged &= tagged - 1) {
      const uint32_t slotNumber = group.buckets[std::countr_zero(tagged)] & probe.slotMask;
      if (sameName(table.slots[slotNumber - 1].name, key)) {
        ++table.slots[slotNumber - 1].count;
        table.last = key;
        table.last.slot = slotNumber;
        return;
      }
    }
    if (const uint32_t free = freeBuckets(group)) return addName(table, name, key, probe, free);
  }
}

void clearTallies(LogTallies& tallies) {
  clearTally(tallies.CallTally);
  clearTally(tallies.DateTally);
  clearTally(tallies.FrequencyTally);
  tallies.SortedCallTally.clear();
}

void tallyValue(Tally& table, std::string_view value) {
  const std::size_t maxName = std::min(table.maxName, kTallyNameMax);
  if (value.size() > maxName) value = value.substr(0, maxName);
  // An empty value would be the first free slot, which stays free.
  if (value.empty()) return;
  tallyindex::countName(table, value, tallyindex::packName(value));
}

namespace {

// Below this many calls the copy is a plain one.
constexpr uint32_t kCopyInOrder = 1 << 16;

// The first two bytes of a name, as they decide its order.
uint32_t leadingBytes(const TallyName& name) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name.bytes[0])) << 8 |
         static_cast<uint8_t>(name.bytes[1]);
}

// Slots 1 to CallCount of CallTally into SortedCallTally. Many calls are copied in the order of
// their first two bytes (a counting sort): each goes straight to its place, which the sort in
// place does slowest, and the sort then finds those bytes in order. 7 to 11 ms of the 100 ms
// that a million calls take (bench/kvlog-many-calls).
void copyCallsForSorting(LogTallies& tallies) {
  const std::vector<TallySlot>& from = tallies.CallTally.slots;
  const uint32_t calls = tallies.CallCount;
  if (calls < kCopyInOrder) {
    tallies.SortedCallTally.assign(from.begin(), from.begin() + calls);
    return;
  }
  std::vector<uint32_t> next(1 << 16);
  for (uint32_t i = 0; i < calls; ++i) ++next[leadingBytes(from[i].name)];
  for (uint32_t b = 0, at = 0; b < next.size(); ++b) at += std::exchange(next[b], at);
  std::vector<TallySlot> sorted(calls);
  for (uint32_t i = 0; i < calls; ++i) sorted[next[leadingBytes(from[i].name)]++] = from[i];
  tallies.SortedCallTally = std::move(sorted);
}

}  // namespace

void prepareSortedCalls(LogTallies& tallies) {
  const std::vector<TallySlot>& calls = tallies.CallTally.slots;
  tallies.CallCount = 0;
  while (tallies.CallCount < calls.size() && !calls[tallies.CallCount].name.empty())
    ++tallies.CallCount;
  // The call index has done its work; its room goes to the sorted copy.
  std::vector<Tally::BucketGroup>().swap(tallies.CallTally.index);
  copyCallsForSorting(tallies);
  sortCalls(tallies);
}

namespace {

void sortCalls(LogTallies& tallies) {
  sortRange(tallies.SortedCallTally, 1, static_cast<int32_t>(tallies.CallCount));
}

// Names compare in the order of their bytes as a slot holds them: the bytes, the zeros behind
// a shorter name (which sort it first), and last the length, which decides between a name and
// a longer one that goes on with zeros.
constexpr int kOrderBytes = kTallyNameMax + 1;

uint8_t orderByte(const TallySlot& slot, int d) {
  return static_cast<uint8_t>(d < static_cast<int>(kTallyNameMax) ? slot.name.bytes[d]
                                                                  : slot.name.length);
}

// The same order as two words, for comparing whole names.
struct OrderKey {
  uint64_t first;
  uint32_t rest;
};

OrderKey orderKey(const TallyName& name) {
  return {__builtin_bswap64(tallyindex::load64(name.bytes)),
          __builtin_bswap32(static_cast<uint32_t>(tallyindex::load32(name.bytes + 8)))};
}

bool before(const OrderKey& a, const OrderKey& b) {
  return a.first != b.first ? a.first < b.first : a.rest < b.rest;
}

// Below this many slots a range is sorted by insertion.
constexpr int32_t kInsertionRange = 32;

void insertionSort(CallSlots& t, int32_t lo, int32_t hi) {
  for (int32_t i = lo + 1; i <= hi; ++i) {
    const TallySlot slot = t[static_cast<std::size_t>(i - 1)];
    const OrderKey key = orderKey(slot.name);
    int32_t j = i;
    for (; j > lo && before(key, orderKey(t[static_cast<std::size_t>(j - 2)].name)); --j)
      t[static_cast<std::size_t>(j - 1)] = t[static_cast<std::size_t>(j - 2)];
    t[static_cast<std::size_t>(j - 1)] = slot;
  }
}

// Slots lo to hi, whose names agree before byte d, sorted from byte d on: a radix sort in
// place, most significant byte first (American flag sort). The range is split by byte d into
// runs by swapping each slot into its run, then each run is sorted from the next byte. It
// compares no names, so no order of the log can slow it, and it takes no memory of its own.
void sortFrom(CallSlots& t, int32_t lo, int32_t hi, int d) {
  for (; hi - lo + 1 > kInsertionRange && d < kOrderBytes; ++d) {
    int32_t count[256] = {};
    for (int32_t i = lo; i <= hi; ++i) ++count[orderByte(t[static_cast<std::size_t>(i - 1)], d)];
    // Names that all agree in this byte go straight on to the next.
    if (count[orderByte(t[static_cast<std::size_t>(lo - 1)], d)] == hi - lo + 1) continue;
    int32_t next[256], end[256];
    for (int32_t b = 0, at = lo; b < 256; ++b) {
      next[b] = at;
      at += count[b];
      end[b] = at;
    }
    for (int32_t b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        const uint8_t c = orderByte(t[static_cast<std::size_t>(next[b] - 1)], d);
        if (c == b) {
          ++next[b];
        } else {
          swapCalls(t, next[b], next[c]++);
        }
      }
    }
    for (int32_t b = 0, at = lo; b < 256; at += count[b++]) {
      if (count[b] > 1) sortFrom(t, at, at + count[b] - 1, d + 1);
    }
    return;
  }
  insertionSort(t, lo, hi);
}

void sortRange(CallSlots& t, int32_t lo, int32_t hi) {
  if (lo < hi) sortFrom(t, lo, hi, 0);
}

void swapCalls(CallSlots& t, int32_t a, int32_t b) {
  std::swap(t[static_cast<std::size_t>(a - 1)], t[static_cast<std::size_t>(b - 1)]);
}

}  // namespace

}  // namespace kvlog
