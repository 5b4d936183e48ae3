// KVlog checker: the connection-log checker's state and operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "kvlog/log_line.h"

namespace con {
class FileSystem;
}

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
  // groups, with more than twice as many buckets as slots. Empty after the load: it serves
  // counting only, and is built again from the slots when counting goes on.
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

enum class LoadForm { StartUp, Menu };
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

// The program: command words in, exit code out.
int kvlogMain(const std::vector<std::string>& args);

// Start-up and exits.
[[noreturn]] void startUp();
[[noreturn]] void showHelp();
[[noreturn]] void refuseUtilityStart();
void confirmQuit();
void setCursorVisible(uint8_t show);
void upcaseChar(char& c);
// The length of the character at the start of text: the UTF-8 bytes of a character that the
// PC set lacks are one character; every other byte is one.
std::size_t characterLength(std::string_view text);
// upcaseChar on each character of text; a character that the PC set lacks keeps its bytes.
void upcaseText(std::string& text);
// The letters-only rule for keys at y/n and letter prompts: a to z become A to Z, nothing else.
using con::lettersOnlyUpper;

// The credit line: its stored (scrambled) form, the check of that form, and the readable text.
std::string_view storedCreditLine();
uint32_t creditCheck(std::string_view stored);
std::string readableCreditLine(std::string_view stored);
bool creditLineIntact(std::string_view stored);

// The log path that KVDIR names (the three-character rule for a drive root such as C:\).
std::string defaultLogPathFor(std::string_view kvdir);

// Log loading.
void loadLog(std::string& path, LoadForm form);
void scanLog();
void chooseLogFile();
// The current log: ChosenLogPath when UsingChosenLog, else DefaultLogPath.
const std::string& currentLogPath();
// Opens a log path (DOS-style or host) for reading lines; 0 or an errno value.
// Only a regular file is a log.
int openLog(const std::string& path, int* handle);
// Opens a host path as a log, as openLog does once it has found the host path.
int openHostLog(con::FileSystem& fs, const std::string& hostPath, int* handle);
// The host path that a DOS-style path names on fs; 0 or an errno value.
int resolveLogPath(con::FileSystem& fs, std::string_view path, std::string* hostPath);

// Tallies.
void clearTallies();
void tallyValue(Tally& table, std::string_view value);
void prepareSortedCalls();
void sortCalls();
void sortRange(int32_t lo, int32_t hi);
void swapCalls(int32_t a, int32_t b);

// Menu and paging prompts.
[[noreturn]] void mainMenu();
void waitForSpace();
// One key, whole: of a key without a character (0, then its scan code) the scan code is read
// too, so that it cannot answer the next prompt. Returns the character (0 for such a key).
uint8_t readWholeKey();
void nextScreen();

// Listings and the search-call list editor.
void listCallsInLogOrder();
void listCallsSorted();
void listDates();
void listFrequencies();
// The share of a frequency's count on its row, from column (35 unless the count was long).
void showShare(uint32_t row, uint32_t count, int column);
void editSearchCalls();

// Item search.
void askSearchItem();
void askFrequencyOrDate();
void askViewMode();
void searchLog();
void showConnectionTime(std::string_view line, int16_t minutes);

}  // namespace kvlog
