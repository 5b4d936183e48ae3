// KVlog checker: the state that the whole run keeps, and the program entry. Each group of
// operations has its header: startup.h, load.h (with scan.h), tally.h, menu.h, listings.h,
// editor.h and search.h; the rules that draw nothing are in log_line.h, scan.h, tally.h,
// listing_figures.h, search_rows.h and paths.h, which kvlog-report uses too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvlog {

// Tally names are at most this long (the tables use 6, 10 and 7).
constexpr std::size_t kTallyNameMax = 11;

// A tally name held in its slot: its bytes, zeros behind them, and its length in the last
// byte, so that a slot is 16 bytes and a log of a million calls keeps its tally small.
struct TallyName {
  char bytes[kTallyNameMax] = {};
  uint8_t length = 0;

  TallyName() = default;
  TallyName(std::string_view text);  // cut to kTallyNameMax
  TallyName(const std::string& text) : TallyName(std::string_view(text)) {}
  TallyName(const char* text) : TallyName(std::string_view(text)) {}
  bool empty() const { return length == 0; }
  std::size_t size() const { return length; }
  operator std::string_view() const { return {bytes, length}; }
  operator std::string() const { return {bytes, length}; }
  // A friend found only beside a TallyName, so that it never takes over comparisons of
  // strings through the constructors above.
  friend bool operator==(const TallyName& a, std::string_view b) {
    return std::string_view(a) == b;
  }
};

// One tally slot: a value as the scan cut it, and how many entries carry it.
struct TallySlot {
  TallyName name;
  uint32_t count = 0;
};

// A tally table: slots in the order in which their values first appeared in the log,
// with a hash index beside them so that finding a value does not walk the table.
struct Tally {
  explicit Tally(std::size_t maxNameLength) : maxName(maxNameLength) {}
  std::size_t maxName;  // longer values are cut to this (at most kTallyNameMax)
  std::vector<TallySlot> slots;
  // Open addressing over slots, a cache line of 16 buckets at a time: a bucket is a slot's
  // position + 1 (0 for a free bucket) under a tag of its name's hash. A power of two of
  // groups, with more than twice as many buckets as slots. It serves counting only: the call
  // tally's is let go after the load, and built again from the slots when counting goes on.
  struct alignas(64) BucketGroup {
    uint32_t buckets[16] = {};
  };
  std::vector<BucketGroup> index;
  // A name packed into a word and a half as a slot holds it (the length in the top byte), so
  // that finding a value compares words instead of strings; with its slot's position + 1.
  struct Bucket {
    uint64_t low = 0;
    uint32_t high = 0;
    uint32_t slot = 0;
  };
  Bucket last;  // the value counted last (a log repeats dates and channels in runs)
};

enum class View { Scrolling, Paged };

constexpr int kSearchCallSlots = 30;
constexpr std::size_t kLogLineMax = 255;
constexpr std::size_t kPathMax = 255;

// What a scan of a log fills and the call sort reads: the tallies and the line counts.
// kvlog's state is one; kvlog-report keeps its own.
struct LogTallies {
  Tally CallTally{6};
  std::vector<TallySlot> SortedCallTally;  // slots 1 to CallCount
  Tally DateTally{10};
  Tally FrequencyTally{7};
  uint32_t TotalLines = 0;
  uint32_t SuspectLines = 0;
  uint8_t ProgressCount = 0;
  uint32_t CallCount = 0;
};

// Everything the program keeps for the whole run.
struct State : LogTallies {
  std::array<std::string, kSearchCallSlots> SearchCallList;  // empty string: free slot

  uint32_t ArgumentCount = 0;

  std::string DefaultLogPath;
  std::string ChosenLogPath;
  std::string SavedChosenLogPath;
  bool UsingChosenLog = false;

  uint8_t KeyChar = 0;
  uint8_t ListColumn = 0;
  uint8_t ListRow = 0;

  // The log being read.
  int LogFile = -1;

  // Item search.
  std::string SearchTerm;
  View ViewMode = View::Scrolling;
  int64_t TotalMinutes = 0;
  std::string ResultRow;

  std::string CreditLine;              // readable after start-up
  std::vector<std::string> Arguments;  // the command words, argument 1 first
};

// The one state of the running program (kvlog's own: the logic above takes its tables as
// parameters).
extern State kv;

// The program: the arguments in (split into command words at blanks), exit code out. It runs the
// start-up (startup.h), which ends in the menu (menu.h) or in one of the exits.
int kvlogMain(const std::vector<std::string>& args);

}  // namespace kvlog
