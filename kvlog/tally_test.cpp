#include "kvlog/tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kvlog/kvlog.h"
#include "kvlog/tally_index.h"

namespace kvlog {
namespace {

std::vector<std::pair<std::string, uint32_t>> contents(const std::vector<TallySlot>& slots) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const TallySlot& s : slots) out.emplace_back(s.name, s.count);
  return out;
}

class TallyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv = State{};
    clearTallies(kv);
  }
};

TEST_F(TallyTest, ValuesKeepTheirFirstSlotAndCount) {
  struct Case {
    const char* what;
    std::size_t maxName;
    std::vector<std::string> values;
    std::vector<std::pair<std::string, uint32_t>> expected;
  };
  const Case cases[] = {
      {"met three times, first at the fifth entry",
       6,
       {"A1", "B2", "C3", "D4", "PA3X", "A1", "PA3X", "B2", "PA3X"},
       {{"A1", 2}, {"B2", 2}, {"C3", 1}, {"D4", 1}, {"PA3X", 3}}},
      {"empty values change nothing", 6, {"", "A1", "", "A1", ""}, {{"A1", 2}}},
      {"longer values are cut to the maximum", 7, {"144.6500", "144.650"}, {{"144.650", 2}}},
      {"blanks and case make different names",
       7,
       {"144.650", "144.65 ", "144.650", "pa3x", "PA3X"},
       {{"144.650", 2}, {"144.65 ", 1}, {"pa3x", 1}, {"PA3X", 1}}},
      {"two date forms of one day are two dates",
       10,
       {"12/31/91", "31.12.91", "12/31/91"},
       {{"12/31/91", 2}, {"31.12.91", 1}}},
  };
  for (const Case& c : cases) {
    Tally table(c.maxName);
    for (const std::string& v : c.values) tallyValue(table, v);
    EXPECT_EQ(contents(table.slots), c.expected) << c.what;
  }
}

// Far more values than the old fixed tables held: none is dropped or merged, and values
// that come back after the index has grown still find their slot.
TEST_F(TallyTest, GrowsWithoutLosingValues) {
  Tally table(6);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "K%05d", i);
    names.push_back(name);
  }
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i < static_cast<int>(names.size()); i += round) tallyValue(table, names[i]);
  }
  ASSERT_EQ(table.slots.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const uint32_t expected = 1 + (i % 2 == 0) + (i % 3 == 0);
    ASSERT_EQ(table.slots[i].name, names[i]);
    ASSERT_EQ(table.slots[i].count, expected) << names[i];
  }
}

TEST_F(TallyTest, ClearEmptiesTalliesButNotTheSearchCalls) {
  kv.SearchCallList[0] = "PA3X  ";
  tallyValue(kv.CallTally, "PA3X");
  tallyValue(kv.DateTally, "01/02/92");
  tallyValue(kv.FrequencyTally, "144.650");
  prepareSortedCalls(kv);
  clearTallies(kv);
  EXPECT_TRUE(kv.CallTally.slots.empty());
  EXPECT_TRUE(kv.DateTally.slots.empty());
  EXPECT_TRUE(kv.FrequencyTally.slots.empty());
  EXPECT_TRUE(kv.SortedCallTally.empty());
  EXPECT_EQ(kv.SearchCallList[0], "PA3X  ");
  // Counting starts afresh after a clear.
  tallyValue(kv.CallTally, "PA3X");
  EXPECT_EQ(contents(kv.CallTally.slots),
            (std::vector<std::pair<std::string, uint32_t>>{{"PA3X", 1}}));
}

TEST_F(TallyTest, SortedCallsFollowTheNameOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> calls;  // in log order
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {"empty log", {}, {}},
      {"a single call", {"PA3X"}, {"PA3X"}},
      {"slash, digits, capitals, small letters",
       {"a1", "PA3X", "/P", "9A1", "ON4", "0AB", "Z", "b"},
       {"/P", "0AB", "9A1", "ON4", "PA3X", "Z", "a1", "b"}},
      {"a prefix comes first", {"PA3XYZ", "PA3", "PA3X", "PA"}, {"PA", "PA3", "PA3X", "PA3XYZ"}},
      {"codes above 127 come last", {"\x80X", "zz", "A"}, {"A", "zz", "\x80X"}},
  };
  for (const Case& c : cases) {
    clearTallies(kv);
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      // Each call i gets count i + 1, so that a count that lost its name shows.
      for (std::size_t n = 0; n <= i; ++n) tallyValue(kv.CallTally, c.calls[i]);
    }
    prepareSortedCalls(kv);
    EXPECT_EQ(kv.CallCount, c.calls.size()) << c.what;
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (const std::string& name : c.sorted) {
      const auto at = std::find(c.calls.begin(), c.calls.end(), name) - c.calls.begin();
      expected.emplace_back(name, static_cast<uint32_t>(at + 1));
    }
    EXPECT_EQ(contents(kv.SortedCallTally), expected) << c.what;
    // The log order itself is left alone.
    ASSERT_EQ(kv.CallTally.slots.size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i)
      EXPECT_EQ(kv.CallTally.slots[i].name, c.calls[i]);
  }
}

// Presorted, reversed, organ-pipe, shuffled and middle-heavy logs all end in name order,
// at a size where a quicksort left to poor pivots would not finish.
TEST_F(TallyTest, LargeSortsInAnyOrder) {
  const int n = 100000;
  std::vector<std::string> ascending;
  for (int i = 0; i < n; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%06d", i);
    ascending.push_back(name);
  }
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  std::vector<std::string> organPipe;
  for (int i = 0; i < n; i += 2) organPipe.push_back(ascending[i]);
  for (int i = n - 1; i > 0; i -= 2) organPipe.push_back(ascending[i]);
  std::vector<std::string> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  // Pivot-killer shape for the middle element: the largest names in the middle slots.
  std::vector<std::string> middleHigh;
  for (int i = 0; i < n / 2; ++i) middleHigh.push_back(ascending[i]);
  std::vector<std::string> rest(ascending.begin() + n / 2, ascending.end());
  middleHigh.insert(middleHigh.begin() + n / 4, rest.begin(), rest.end());

  for (const auto* order : {&ascending, &descending, &organPipe, &shuffled, &middleHigh}) {
    clearTallies(kv);
    for (const std::string& name : *order) tallyValue(kv.CallTally, name);
    prepareSortedCalls(kv);
    ASSERT_EQ(kv.SortedCallTally.size(), order->size());
    std::vector<std::string> expected = *order;
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(kv.SortedCallTally[i].name, expected[i]) << "slot " << i + 1;
      ASSERT_EQ(kv.SortedCallTally[i].count, 1u);
    }
  }
}

// Names of every length up to six, prefixes of each other, with blanks, NUL and codes above
// 127, in a table large enough that the copy and the sort take their paths for many calls.
TEST_F(TallyTest, ManyMixedNamesSortInNameOrder) {
  const std::string alphabet = std::string("/09AZaz -\x80\xff") + '\0';
  std::mt19937 random(15);
  std::vector<std::string> names;
  std::set<std::string> seen;
  while (names.size() < 90000) {
    std::string name(1 + random() % 6, ' ');
    for (char& c : name) c = alphabet[random() % alphabet.size()];
    if (seen.insert(name).second) names.push_back(name);
  }
  for (const std::string& name : names) tallyValue(kv.CallTally, name);
  prepareSortedCalls(kv);
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(kv.SortedCallTally.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(std::string(kv.SortedCallTally[i].name), expected[i]) << "slot " << i + 1;
}

// The index is let go after the sort; counting afterwards finds the old slots again.
TEST_F(TallyTest, CountingGoesOnAfterTheSort) {
  for (const char* name : {"PA3X", "ON4AB", "PA3X"}) tallyValue(kv.CallTally, name);
  prepareSortedCalls(kv);
  for (const char* name : {"ON4AB", "DL1ABC", "PA3X"}) tallyValue(kv.CallTally, name);
  EXPECT_EQ(contents(kv.CallTally.slots), (std::vector<std::pair<std::string, uint32_t>>{
                                              {"PA3X", 3}, {"ON4AB", 2}, {"DL1ABC", 1}}));
}

// Names that all hash to the last group of the index fill it, run over into the first group
// and the next, and are all found again there.
TEST_F(TallyTest, AFullGroupRunsOverIntoTheNext) {
  const std::size_t groups = 8;  // what 40 names grow the index to
  std::vector<std::string> names;
  for (int i = 0; names.size() < 40; ++i) {
    const std::string name = "N" + std::to_string(i);
    if (tallyindex::probeOf(tallyindex::packName(name), groups).group == groups - 1)
      names.push_back(name);
  }
  Tally table(6);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) tallyValue(table, name);
  }
  ASSERT_EQ(table.index.size(), groups);
  ASSERT_EQ(table.slots.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(table.slots[i].name, names[i]);
    EXPECT_EQ(table.slots[i].count, 2u) << names[i];
  }
}

#if defined(__SSE2__)
// The index takes the SSE2 forms here, and the portable ones only on the ARM builds: the two
// agree on the groups of a grown index, under every name's probe, and on random groups under
// the tags of a small index and of ones of 2^16 and 2^17 buckets.
void expectBucketFormsAgree(const Tally::BucketGroup& group, const tallyindex::Probe& probe) {
  ASSERT_EQ(tallyindex::taggedBucketsPortable(group, probe),
            tallyindex::taggedBucketsSse2(group, probe))
      << std::hex << probe.tag << " " << probe.slotMask;
  ASSERT_EQ(tallyindex::freeBucketsPortable(group), tallyindex::freeBucketsSse2(group));
}

TEST_F(TallyTest, PortableBucketFormsAgreeWithSse2) {
  Tally table(6);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("K" + std::to_string(i * 7));
  for (const std::string& name : names) tallyValue(table, name);
  // Each name's probe on its own group and the next, and a few names' on every group.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const tallyindex::Probe probe =
        tallyindex::probeOf(tallyindex::packName(names[i]), table.index.size());
    if (i < 16) {
      for (const Tally::BucketGroup& group : table.index) expectBucketFormsAgree(group, probe);
    }
    expectBucketFormsAgree(table.index[probe.group], probe);
    expectBucketFormsAgree(table.index[(probe.group + 1) % table.index.size()], probe);
  }
  std::mt19937 random(25);
  for (std::size_t groups : {std::size_t{4}, std::size_t{1} << 12, std::size_t{1} << 13}) {
    const tallyindex::IndexShape shape = tallyindex::shapeOf(groups);
    for (int i = 0; i < 2000; ++i) {
      const uint64_t hash = (uint64_t{random()} << 32) | random();
      const tallyindex::Probe probe = tallyindex::probeFrom(hash, shape);
      Tally::BucketGroup group;
      // Free buckets, the probe's tag, another tag, and tags that differ in one bit of either
      // half.
      for (uint32_t& bucket : group.buckets) {
        const uint32_t slot = 1 + random() % probe.slotMask;
        switch (random() % 4) {
          case 0:
            bucket = 0;
            break;
          case 1:
            bucket = probe.tag | slot;
            break;
          case 2:
            bucket = ((random() | 0x80000000u) & ~probe.slotMask) | slot;
            break;
          default:
            bucket = (probe.tag ^ (0x80000000u >> (1 + random() % 31))) | slot;
            break;
        }
      }
      expectBucketFormsAgree(group, probe);
    }
  }
}
#endif

}  // namespace
}  // namespace kvlog
