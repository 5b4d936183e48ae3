// The scan: every line of the log through the line rules into the tallies.
#include "kvlog/scan.h"

#include "kvlog/kvlog.h"
#include "kvlog/log_line.h"
#include "kvlog/tally.h"
#include "kvlog/tally_index.h"

namespace kvlog {

namespace {

constexpr uint8_t kMarkEvery = 30;
constexpr uint32_t kSuspectLimit = 6;

// tallyValue for a field of the line just read, packing it with one load where the line
// goes on far enough behind it. Inlined: it runs three times a line.
[[gnu::always_inline]] inline void tallyField(Tally& table, std::string_view field,
                                              const char* lineEnd) {
  if (field.empty()) return;
  if (field.size() <= 8 && field.size() <= table.maxName && lineEnd - field.data() >= 8) {
    tallyindex::countName(table, field, tallyindex::packWide(field.data(), field.size()));
  } else {
    tallyValue(table, field);
  }
}

}  // namespace

ScanOutcome scanLines(con::FileSystem& fs, con::FileHandle file,
                      const std::function<void()>& progressMark) {
  ScanOutcome outcome;
  kv.SuspectLines = 0;
  con::LineReader reader(fs, file, kLogLineMax);
  while (reader.next(kv.LogLine)) {
    ++kv.ProgressCount;
    ++kv.TotalLines;
    if (kv.ProgressCount == kMarkEvery) {
      kv.ProgressCount = 0;
      if (progressMark) progressMark();
    }

    const LineFields f = lineFields(kv.LogLine);
    if (f.suspect && ++kv.SuspectLines > kSuspectLimit) {
      outcome.rejected = true;
      return outcome;
    }
    if (f.entry) {
      const char* lineEnd = kv.LogLine.data() + kv.LogLine.size();
      tallyField(kv.CallTally, f.call, lineEnd);
      tallyField(kv.DateTally, f.date, lineEnd);
      tallyField(kv.FrequencyTally, f.frequency, lineEnd);
    }
  }
  outcome.readError = reader.error();
  return outcome;
}

}  // namespace kvlog
