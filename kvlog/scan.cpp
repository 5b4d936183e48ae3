// The scan: every line of the log through the line rules into the tallies.
#include "kvlog/scan.h"

#include <array>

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
[[gnu::always_inline]] inline void tallyField(tallyindex::Counter& counter, std::string_view field,
                                              const char* lineEnd) {
  field = field.substr(0, counter.maxName());
  if (field.empty()) return;
  counter.count(field, field.size() <= 8 && lineEnd - field.data() >= 8
                           ? tallyindex::packWide(field.data(), field.size())
                           : tallyindex::packName(field));
}

// Calls wait 32 lines before they are counted: the index group of each is asked for as
// its line is read, so that memory fetches several at once, since the call index outgrows the
// nearest cache. They are counted in the log's order all the same: 3 to 4 ms of the 18 ms load.
class CallQueue {
 public:
  explicit CallQueue(tallyindex::Counter& counter) : counter_(counter) {}

  [[gnu::always_inline]] void add(const Tally::Bucket& key) {
    tallyindex::Counter::Queued& q = waiting_[count_];
    // Word by word, as the counter keeps its last key.
    q.key.low = key.low;
    q.key.high = key.high;
    q.hash = tallyindex::hashOf(key);
    counter_.prefetch(q.hash);
    if (++count_ == kWaiting) countAll();
  }

  void countAll() {
    counter_.countQueued(waiting_.data(), count_);
    count_ = 0;
  }

 private:
  static constexpr std::size_t kWaiting = 32;
  tallyindex::Counter& counter_;
  std::array<tallyindex::Counter::Queued, kWaiting> waiting_;
  std::size_t count_ = 0;
};

struct Counters {
  explicit Counters(LogTallies& t)
      : calls(t.CallTally), dates(t.DateTally), frequencies(t.FrequencyTally) {}
  tallyindex::Counter calls, dates, frequencies;
  CallQueue waitingCalls{calls};
};

// A line that is not the usual entry, through the line rules; false at the suspect line
// that ends the scan. Out of the scan's loop, which it would crowd.
[[gnu::noinline]] bool tallyOtherLine(std::string_view line, Counters& c, uint32_t& suspectLines) {
  c.waitingCalls.countAll();
  const LineFields f = lineFields(line);
  if (f.suspect && ++suspectLines > kSuspectLimit) return false;
  if (f.entry) {
    const char* lineEnd = line.data() + line.size();
    tallyField(c.calls, f.call, lineEnd);
    tallyField(c.dates, f.date, lineEnd);
    tallyField(c.frequencies, f.frequency, lineEnd);
  }
  return true;
}

}  // namespace

ScanOutcome scanLines(con::FileSystem& fs, con::FileHandle file, LogTallies& tallies,
                      const std::function<void()>& progressMark) {
  ScanOutcome outcome;
  tallies.SuspectLines = 0;
  con::LineReader reader(fs, file, kLogLineMax);
  // The counts live in registers between the marks; the tallies have them at each mark and at
  // the end.
  uint32_t totalLines = tallies.TotalLines;
  uint8_t progressCount = tallies.ProgressCount;
  const auto store = [&] {
    tallies.TotalLines = totalLines;
    tallies.ProgressCount = progressCount;
  };
  Counters c(tallies);
  reader.eachLine([&](std::string_view line) __attribute__((always_inline)) {
    ++totalLines;
    if (++progressCount == kMarkEvery) {
      progressCount = 0;
      store();
      if (progressMark) progressMark();
    }

    // The usual entry, whose fields are packed straight from the words they start with: the
    // line rules for every line take 6.5 ms more of the 18 ms load.
    if (WideFields w; line.size() >= 58 && wideFields(line, w)) [[likely]] {
      if (w.entry) {
        const char* p = line.data();
        if (w.callLength != 0) c.waitingCalls.add(tallyindex::packWide(p + 50, w.callLength));
        c.dates.count({p, 8}, tallyindex::packWide(p, 8));
        c.frequencies.count({p + 42, w.frequencyLength},
                            tallyindex::packWide(p + 42, w.frequencyLength));
      }
      return true;
    }
    if (tallyOtherLine(line, c, tallies.SuspectLines)) return true;
    outcome.rejected = true;
    return false;
  });
  c.waitingCalls.countAll();
  store();
  if (outcome.rejected) return outcome;
  outcome.readError = reader.error();
  return outcome;
}

}  // namespace kvlog
