// The log scan on the fake file system: bytes in, tallies out, compared with the scan's rules
// written plainly (entry test, suspect lines and the seventh that rejects, the three fields).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "kvlog/kvlog.h"
#include "kvlog/load.h"
#include "kvlog/tally.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/log_lines.h"

namespace {

// A tally by the table rules: first-appearance order, empty values not counted.
struct ReferenceTally {
  explicit ReferenceTally(std::size_t longest) : maxName(longest) {}
  std::size_t maxName;
  // Slots keep the order in which names first appeared; index maps each name to its position here,
  // so both must grow together.
  std::vector<std::pair<std::string, uint32_t>> slots;
  std::map<std::string, std::size_t> index;

  void count(std::string value) {
    // Cutting comes before the lookup, so values that differ only past maxName share one slot.
    value = value.substr(0, maxName);
    if (value.empty()) return;
    const auto it = index.find(value);
    if (it != index.end()) {
      ++slots[it->second].second;
      return;
    }
    // The size before the append is the position the new slot is about to get.
    index[value] = slots.size();
    slots.emplace_back(value, 1);
  }
};

struct ReferenceScan {
  uint32_t lines = 0, suspect = 0;
  bool rejected = false;
  ReferenceTally calls{6}, dates{10}, frequencies{7};
};

// Each line passes the suspect test first and the entry test second, so a line can count as
// suspect and still be tallied.
ReferenceScan referenceScan(const std::string& content) {
  ReferenceScan r;
  for (const std::string& line : fuzz::referenceLines(content, 255)) {
    ++r.lines;
    // The order of the && terms matters: suspect grows only for a line under 53 characters whose
    // first dash is not at index 15, and having no dash at all qualifies too. The seventh such
    // line leaves suspect at 7 and is counted in lines, but reaches no tally.
    if (line.size() < 53 && line.find('-') != 15 && ++r.suspect > 6) {
      r.rejected = true;
      break;
    }
    // find gives the first occurrence, so a line with a slash at index 0 and another at 2 does not
    // pass by its slash.
    if (line.find('/') != 2 && line.find('.') != 2) continue;
    std::string call = line.size() > 50 ? line.substr(50, 6) : "";
    const std::size_t dash = call.find('-');
    // A dash cuts only from index 3 on: "AB1-CD" becomes "AB1", while "A-1BCD" stays whole.
    if (dash != std::string::npos && dash >= 3) call.resize(dash);
    const std::size_t blank = call.find(' ');
    // A blank in front leaves an empty call, which count() ignores.
    if (blank != std::string::npos) call.resize(blank);
    const std::size_t firstBlank = line.find(' ');
    std::string frequency;
    // The length follows the first blank of the whole line: at index 8 it gives min(9, 7) = 7
    // characters, at index 3 only 4. Without a blank the frequency stays empty and is not counted.
    if (firstBlank != std::string::npos && line.size() > 42)
      frequency = line.substr(42, std::min<std::size_t>(firstBlank + 1, 7));
    r.calls.count(call);
    r.dates.count(line.substr(0, 8));
    r.frequencies.count(frequency);
  }
  return r;
}

void checkTally(const kvlog::Tally& got, const ReferenceTally& want) {
  // Equal sizes are established first, which keeps the indexing of want in range.
  FUZZ_CHECK(got.slots.size() == want.slots.size());
  for (std::size_t i = 0; i < got.slots.size(); ++i) {
    FUZZ_CHECK(got.slots[i].name == want.slots[i].first);
    FUZZ_CHECK(got.slots[i].count == want.slots[i].second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t limit = in.byte();
  const std::string content(in.rest());

  con::FakeFileSystem fs;
  fs.addFile("/kv/log.kv", content);
  // Limits run from 1 to 61, for example 200 % 61 + 1 = 18. The reference never sees the limit, so
  // the tallies must come out the same with or without it.
  if (limit >= 128) fs.limitReads(limit % 61 + 1);
  con::HeadlessBackend backend(false);
  backend.recordFlushes(false);
  const int code = con::run(
      backend,
      [] {
        // The state is global and outlives a run, so each input starts by resetting it; the checks
        // below read it after run() returns.
        kvlog::kv = kvlog::State{};
        kvlog::clearTallies(kvlog::kv);
        FUZZ_CHECK(kvlog::openLog("\\KV\\LOG.KV", &kvlog::kv.LogFile) == 0);
        kvlog::scanLog();
        kvlog::prepareSortedCalls(kvlog::kv);
        return 0;
      },
      con::testing::platformOf(&fs));
  FUZZ_CHECK(code == 0);
  FUZZ_CHECK(fs.openHandles() == 0);  // the scan closes the log

  const ReferenceScan want = referenceScan(content);
  const kvlog::State& kv = kvlog::kv;
  FUZZ_CHECK(kv.TotalLines == want.lines);
  FUZZ_CHECK(kv.SuspectLines == want.suspect);
  // The rejecting line is included here: 31 lines read leave 1.
  FUZZ_CHECK(kv.ProgressCount == want.lines % 30);
  checkTally(kv.CallTally, want.calls);
  checkTally(kv.DateTally, want.dates);
  checkTally(kv.FrequencyTally, want.frequencies);

  // The sorted table holds the same calls in name order.
  std::vector<std::pair<std::string, uint32_t>> sorted = want.calls.slots;
  // Pairs compare by name first, and names are unique in slots, so the counts never decide the
  // order.
  std::sort(sorted.begin(), sorted.end());
  FUZZ_CHECK(kv.CallCount == sorted.size() && kv.SortedCallTally.size() == sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    FUZZ_CHECK(kv.SortedCallTally[i].name == sorted[i].first);
    FUZZ_CHECK(kv.SortedCallTally[i].count == sorted[i].second);
  }
  // A rejected log says so and is paused over; a complete one is not.
  FUZZ_CHECK(backend.clock() == (want.rejected ? 2000 : 0));
  return 0;
}
