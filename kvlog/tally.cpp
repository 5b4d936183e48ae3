// The tally tables: counting values in first-appearance order, and the sorted call table.
#include <algorithm>
#include <cstring>
#include <utility>

#include "kvlog/kvlog.h"
#include "kvlog/tally_index.h"

namespace kvlog {

using Bucket = Tally::Bucket;

TallyName::TallyName(std::string_view text) {
  length = static_cast<uint8_t>(std::min(text.size(), kTallyNameMax));
  std::memcpy(bytes, text.data(), length);
}

namespace {

void clearTally(Tally& table) {
  table.slots.clear();
  table.index.clear();
  table.last = {};
}

// Puts slot position + 1 into the index, which has room for it.
void insertSlot(Tally& table, uint32_t slot) {
  const std::size_t mask = table.index.size() - 1;
  tallyindex::Probe probe =
      tallyindex::probeOf(tallyindex::keyOf(table.slots[slot - 1].name), table.index.size());
  while (table.index[probe.bucket] != 0) probe.bucket = (probe.bucket + 1) & mask;
  table.index[probe.bucket] = probe.tag | slot;
}

}  // namespace

void tallyindex::rebuildIndex(Tally& table) {
  std::size_t size = 64;
  while (size <= 2 * (table.slots.size() + 1)) size *= 2;
  table.index.assign(size, 0);
  for (std::size_t i = 0; i < table.slots.size(); ++i)
    insertSlot(table, static_cast<uint32_t>(i + 1));
}

void tallyindex::addName(Tally& table, std::string_view name, Bucket key, const Probe& probe) {
  table.slots.push_back(TallySlot{TallyName(name), 1});
  key.slot = static_cast<uint32_t>(table.slots.size());
  if (table.index.size() <= 2 * table.slots.size()) {
    rebuildIndex(table);
  } else {
    table.index[probe.bucket] = probe.tag | key.slot;
  }
  table.last = key;
}

void clearTallies() {
  clearTally(kv.CallTally);
  clearTally(kv.DateTally);
  clearTally(kv.FrequencyTally);
  kv.SortedCallTally.clear();
}

void tallyValue(Tally& table, std::string_view value) {
  const std::size_t maxName = std::min(table.maxName, kTallyNameMax);
  if (value.size() > maxName) value = value.substr(0, maxName);
  // An empty value would be the first free slot, which stays free.
  if (value.empty()) return;
  tallyindex::countName(table, value, tallyindex::packName(value));
}

void prepareSortedCalls() {
  kv.CallCount = 0;
  while (kv.CallCount < kv.CallTally.slots.size() &&
         !kv.CallTally.slots[kv.CallCount].name.empty()) {
    ++kv.CallCount;
  }
  // The call index has done its work; its room goes to the sorted copy.
  std::vector<uint32_t>().swap(kv.CallTally.index);
  kv.SortedCallTally.assign(kv.CallTally.slots.begin(), kv.CallTally.slots.begin() + kv.CallCount);
  sortCalls();
}

void sortCalls() {
  sortRange(1, static_cast<int32_t>(kv.CallCount));
}

namespace {

// A name as two words that compare in name order: its bytes from the first, most significant
// (the zeros behind a shorter name then sort it first), and last its length, which decides
// between a name and a longer one that begins with it and goes on with zeros.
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

bool nameBefore(const TallySlot& a, const TallySlot& b) {
  return before(orderKey(a.name), orderKey(b.name));
}

// Quicksort with the middle slot as pivot. It recurses into the smaller part and loops
// over the larger one, so the depth stays logarithmic whatever order the log has; a log
// crafted to make every pivot poor runs out of partitions and has its range heap-sorted,
// which gives the same order, as the names are distinct.
void sortWithin(int32_t lo, int32_t hi, int partitionsLeft) {
  std::vector<TallySlot>& t = kv.SortedCallTally;
  while (lo < hi) {
    if (partitionsLeft-- == 0) {
      const auto first = t.begin() + (lo - 1), last = t.begin() + hi;
      std::make_heap(first, last, nameBefore);
      std::sort_heap(first, last, nameBefore);
      return;
    }
    int32_t i = lo;
    int32_t j = hi;
    const OrderKey pivot = orderKey(t[static_cast<std::size_t>(lo + (hi - lo) / 2 - 1)].name);
    while (i <= j) {
      while (before(orderKey(t[static_cast<std::size_t>(i - 1)].name), pivot)) ++i;
      while (before(pivot, orderKey(t[static_cast<std::size_t>(j - 1)].name))) --j;
      if (i <= j) {
        swapCalls(i, j);
        ++i;
        --j;
      }
    }
    if (j - lo < hi - i) {
      sortWithin(lo, j, partitionsLeft);
      lo = i;
    } else {
      sortWithin(i, hi, partitionsLeft);
      hi = j;
    }
  }
}

}  // namespace

void sortRange(int32_t lo, int32_t hi) {
  int partitions = 0;
  for (int64_t n = static_cast<int64_t>(hi) - lo + 1; n > 1; n >>= 1) partitions += 2;
  sortWithin(lo, hi, partitions + 8);
}

void swapCalls(int32_t a, int32_t b) {
  std::swap(kv.SortedCallTally[static_cast<std::size_t>(a - 1)],
            kv.SortedCallTally[static_cast<std::size_t>(b - 1)]);
}

}  // namespace kvlog
