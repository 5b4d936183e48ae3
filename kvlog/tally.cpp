// The tally tables: counting values in first-appearance order, and the sorted call table.
#include <algorithm>
#include <utility>

#include "kvlog/kvlog.h"
#include "kvlog/tally_index.h"

namespace kvlog {

using Bucket = Tally::Bucket;

namespace {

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

void sortCalls() {
  sortRange(1, static_cast<int32_t>(kv.CallCount));
}

// Quicksort with the middle slot as pivot. It recurses into the smaller part and loops
// over the larger one, so the depth stays logarithmic whatever order the log has.
void sortRange(int32_t lo, int32_t hi) {
  std::vector<TallySlot>& t = kv.SortedCallTally;
  while (lo < hi) {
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
      sortRange(lo, j);
      lo = i;
    } else {
      sortRange(i, hi);
      hi = j;
    }
  }
}

void swapCalls(int32_t a, int32_t b) {
  std::swap(kv.SortedCallTally[static_cast<std::size_t>(a - 1)],
            kv.SortedCallTally[static_cast<std::size_t>(b - 1)]);
}

}  // namespace kvlog
