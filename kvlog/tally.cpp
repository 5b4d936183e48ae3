// The tally tables: counting values in first-appearance order, and the sorted call table.
#include "kvlog/tally.h"

#include <algorithm>
#include <utility>

#include "kvlog/tally_index.h"

namespace kvlog {

using Bucket = Tally::Bucket;

namespace {

// The call sort: sortRange is its recursive step, swapCalls exchanges two slots.
void sortCalls();
void sortRange(int32_t lo, int32_t hi);
void swapCalls(int32_t a, int32_t b);

void clearTally(Tally& table) {
  table.slots.clear();
  table.index.clear();
  table.last = {};
}

// Puts a bucket into the index, which has room for it.
void insertBucket(Tally& table, const Bucket& bucket) {
  const std::size_t mask = table.index.size() - 1;
  std::size_t b = tallyindex::bucketOf(bucket, table.index.size());
  while (table.index[b].slot != 0) b = (b + 1) & mask;
  table.index[b] = bucket;
}

void growIndex(Tally& table) {
  std::vector<Bucket> old = std::move(table.index);
  table.index.assign(old.empty() ? 64 : old.size() * 2, Bucket{});
  for (const Bucket& bucket : old) {
    if (bucket.slot != 0) insertBucket(table, bucket);
  }
}

}  // namespace

void tallyindex::addName(Tally& table, std::string_view name, Bucket key) {
  if ((table.slots.size() + 1) * 2 > table.index.size()) growIndex(table);
  table.slots.push_back(TallySlot{std::string(name), 1});
  key.slot = static_cast<uint32_t>(table.slots.size());
  insertBucket(table, key);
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
  kv.SortedCallTally.assign(kv.CallTally.slots.begin(), kv.CallTally.slots.begin() + kv.CallCount);
  sortCalls();
}

namespace {

void sortCalls() {
  sortRange(1, static_cast<int32_t>(kv.CallCount));
}

bool nameBefore(const TallySlot& a, const TallySlot& b) {
  return a.name < b.name;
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
    const std::string pivot = t[static_cast<std::size_t>(lo + (hi - lo) / 2 - 1)].name;
    while (i <= j) {
      while (t[static_cast<std::size_t>(i - 1)].name < pivot) ++i;
      while (t[static_cast<std::size_t>(j - 1)].name > pivot) --j;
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

void sortRange(int32_t lo, int32_t hi) {
  int partitions = 0;
  for (int64_t n = static_cast<int64_t>(hi) - lo + 1; n > 1; n >>= 1) partitions += 2;
  sortWithin(lo, hi, partitions + 8);
}

void swapCalls(int32_t a, int32_t b) {
  std::swap(kv.SortedCallTally[static_cast<std::size_t>(a - 1)],
            kv.SortedCallTally[static_cast<std::size_t>(b - 1)]);
}

}  // namespace

}  // namespace kvlog
