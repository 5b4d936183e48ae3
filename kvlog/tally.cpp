// The tally tables: counting values in first-appearance order, and the sorted call table.
#include <cstring>
#include <utility>

#include "kvlog/kvlog.h"

namespace kvlog {

namespace {

// FNV-1a; the names are at most ten bytes.
uint32_t hashName(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h = (h ^ c) * 16777619u;
  }
  return h;
}

void clearTally(Tally& table) {
  table.slots.clear();
  table.index.clear();
  table.lastFound = 0;
}

// Puts slot position `pos` into the index (which has room for it).
void indexSlot(Tally& table, uint32_t pos) {
  const std::size_t mask = table.index.size() - 1;
  std::size_t b = hashName(table.slots[pos].name) & mask;
  while (table.index[b] != 0) b = (b + 1) & mask;
  table.index[b] = pos + 1;
}

void growIndex(Tally& table) {
  std::size_t size = table.index.empty() ? 64 : table.index.size() * 2;
  table.index.assign(size, 0);
  for (uint32_t pos = 0; pos < table.slots.size(); ++pos) indexSlot(table, pos);
}

}  // namespace

void clearTallies() {
  clearTally(kv.CallTally);
  clearTally(kv.DateTally);
  clearTally(kv.FrequencyTally);
  kv.SortedCallTally.clear();
}

void tallyValue(Tally& table, std::string_view value) {
  if (value.size() > table.maxName) value = value.substr(0, table.maxName);
  // An empty value would be the first free slot, which stays free.
  if (value.empty()) return;

  if (table.lastFound != 0) {
    TallySlot& last = table.slots[table.lastFound - 1];
    if (last.name == value) {
      ++last.count;
      return;
    }
  }

  if (!table.index.empty()) {
    const std::size_t mask = table.index.size() - 1;
    for (std::size_t b = hashName(value) & mask; table.index[b] != 0; b = (b + 1) & mask) {
      TallySlot& slot = table.slots[table.index[b] - 1];
      if (slot.name == value) {
        ++slot.count;
        table.lastFound = table.index[b];
        return;
      }
    }
  }

  if ((table.slots.size() + 1) * 2 > table.index.size()) growIndex(table);
  table.slots.push_back(TallySlot{std::string(value), 1});
  const uint32_t pos = static_cast<uint32_t>(table.slots.size() - 1);
  indexSlot(table, pos);
  table.lastFound = pos + 1;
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
