// KVlog checker: the connection-log checker's state and operations.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvlog {

// One tally slot: a value as the scan cut it, and how many entries carry it.
struct TallySlot {
  std::string name;
  uint32_t count = 0;
};

// A tally table: slots in the order in which their values first appeared in the log,
// with a hash index beside them so that finding a value does not walk the table.
struct Tally {
  explicit Tally(std::size_t maxNameLength) : maxName(maxNameLength) {}
  std::size_t maxName;  // longer values are cut to this
  std::vector<TallySlot> slots;
  std::unordered_map<std::string, uint32_t> index;  // name -> position in slots
};

enum class LoadForm { StartUp, Menu };
enum class View { Scrolling, Paged };

constexpr int kSearchCallSlots = 30;

// Everything the program keeps for the whole run.
struct State {
  Tally CallTally{6};
  std::vector<TallySlot> SortedCallTally;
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

// Log loading.
void loadLog(std::string& path, LoadForm form);
void scanLog();
void chooseLogFile();
// The current log: ChosenLogPath when UsingChosenLog, else DefaultLogPath.
const std::string& currentLogPath();
// Opens a log path (DOS-style or host) for reading lines; 0 or an errno value.
int openLog(const std::string& path, int* handle);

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
void nextScreen();

// Listings and the search-call list editor.
void listCallsInLogOrder();
void listCallsSorted();
void listDates();
void listFrequencies();
void showShare(uint32_t row, uint32_t count);
void editSearchCalls();

// Item search.
void askSearchItem();
void askFrequencyOrDate();
void askViewMode();
void searchLog();
void showConnectionTime(std::string_view line);

}  // namespace kvlog
