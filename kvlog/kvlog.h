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

// One tally slot: a value as the scan cut it, and how many entries carry it.
struct TallySlot {
  std::string name;
  uint32_t count = 0;
};

// Tally names are at most this long (the tables use 6, 10 and 7).
constexpr std::size_t kTallyNameMax = 11;

// A tally table: slots in the order in which their values first appeared in the log,
// with a hash index beside them so that finding a value does not walk the table.
struct Tally {
  explicit Tally(std::size_t maxNameLength) : maxName(maxNameLength) {}
  std::size_t maxName;  // longer values are cut to this (at most kTallyNameMax)
  std::vector<TallySlot> slots;
  // Open addressing over slots; a power of two in size and at least twice the slots. A bucket
  // holds its name packed into a word and a half (the length in the top byte), so that
  // finding a value compares words instead of strings.
  struct Bucket {
    uint64_t low = 0;
    uint32_t high = 0;
    uint32_t slot = 0;  // position in slots + 1; 0 for a free bucket
  };
  std::vector<Bucket> index;
  Bucket last;  // the value counted last (a log repeats dates and channels in runs)
};

enum class View { Scrolling, Paged };

constexpr int kSearchCallSlots = 30;
constexpr std::size_t kLogLineMax = 255;
constexpr std::size_t kPathMax = 255;

// Everything the program keeps for the whole run.
struct State {
  Tally CallTally{6};
  std::vector<TallySlot> SortedCallTally;  // slots 1 to CallCount
  Tally DateTally{10};
  Tally FrequencyTally{7};
  std::array<std::string, kSearchCallSlots> SearchCallList;  // empty string: free slot

  uint32_t ArgumentCount = 0;
  uint32_t TotalLines = 0;
  uint32_t SuspectLines = 0;
  uint8_t ProgressCount = 0;
  uint32_t CallCount = 0;

  std::string DefaultLogPath;
  std::string ChosenLogPath;
  std::string SavedChosenLogPath;
  bool UsingChosenLog = false;

  uint8_t KeyChar = 0;
  uint8_t ListColumn = 0;
  uint8_t ListRow = 0;

  // The log being read and the line just read from it (the scan and the item search share
  // the buffer, so reading a line allocates nothing once it has grown).
  int LogFile = -1;
  std::string LogLine;

  // Item search.
  std::string SearchTerm;
  View ViewMode = View::Scrolling;
  int64_t TotalMinutes = 0;
  std::string ResultRow;

  std::string CreditLine;  // readable after start-up
  std::vector<std::string> Arguments;
};

// The one state of the running program.
extern State kv;

// The program: command words in, exit code out. It runs the start-up (startup.h), which ends
// in the menu (menu.h) or in one of the exits.
int kvlogMain(const std::vector<std::string>& args);

}  // namespace kvlog
