// Menu item 7: search the log by call prefix, frequency or date, with each link's minutes.
#include "kvlog/search.h"

#include "console/console.h"
#include "console/files.h"
#include "kvlog/kvlog.h"
#include "kvlog/load.h"
#include "kvlog/menu.h"
#include "kvlog/paths.h"
#include "kvlog/search_rows.h"
#include "kvlog/startup.h"

namespace kvlog {

namespace {

// The steps of a search after the item prompt, in their order.
void askFrequencyOrDate();
void askViewMode();
void searchLog();
void showConnectionTime(std::string_view line);

constexpr std::size_t kTermMax = 255;
// Rows of a page: the 22nd row due opens the next page, so a page holds 21.
constexpr uint32_t kPageRows = 22;

// The log open for one search, closed on every way out (Q, a Ctrl-Break at the prompt).
class OpenLog {
 public:
  OpenLog(con::FileSystem& fs, con::FileHandle handle) : fs_(fs), handle_(handle) {}
  ~OpenLog() { fs_.close(handle_); }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

 private:
  con::FileSystem& fs_;
  con::FileHandle handle_;
};

using con::writeBright;

void writeSummary(uint32_t found) {
  con::writeLineEnd();
  con::write("Found ");
  con::brightOn();
  con::writeInt(found);
  con::normalAttr();
  con::write(" entries with ");
  writeBright(kv.SearchTerm);
  con::write(". Average connected time ");
  writeBright(search::averageText(kv.TotalMinutes, found));
  con::write(" minutes.");
}

void writeLogTrouble(std::string_view line) {
  con::write(line);
  con::writeChar(con::kBell);
  con::writeLineEnd();
}

void endSearch(uint32_t found) {
  writeSummary(found);
  con::setWindow(1, 1, 80, 25);
  waitForSpace();
}

}  // namespace

void askSearchItem() {
  kv.TotalMinutes = 0;
  con::writeLineEnd();
  con::writeLineEnd();
  con::write("On which item do you want to search ?");
  con::writeLineEnd();
  con::writeLineEnd();
  static const struct {
    const char* letter;
    const char* rest;
  } kItems[] = {
      {"C", "]all."},       // a callsign prefix, or * for every entry
      {"F", "]requency."},  // a frequency such as 144.650
      {"D", "]ate."},       // a day and month such as 14.02
  };
  for (const auto& item : kItems) {
    con::write("[");
    writeBright(item.letter);
    con::write(item.rest);
    con::writeLineEnd();
  }
  int key;
  do {
    key = con::readKey();
  } while (lettersOnlyUpper(key) != 'C' && lettersOnlyUpper(key) != 'D' &&
           lettersOnlyUpper(key) != 'F');
  kv.KeyChar = static_cast<uint8_t>(key);
  if (lettersOnlyUpper(key) != 'C') {
    askFrequencyOrDate();
    return;
  }
  con::writeLineEnd();
  con::write("From which call do you want more info (* = all entries) ? ");
  con::brightOn();
  kv.SearchTerm = con::readLine(kTermMax);
  con::normalAttr();
  for (char& c : kv.SearchTerm) upcaseChar(c);
  if (kv.SearchTerm.empty()) return;
  askViewMode();
  searchLog();
}

namespace {

void askFrequencyOrDate() {
  const bool frequency = lettersOnlyUpper(kv.KeyChar) == 'F';
  for (;;) {
    con::moveCursor(1, 20);
    con::write(frequency ? "On which frequency do you want more info (enter like 144.650) ? "
                         : "From which date do you want your info (enter date like 14.02) ? ");
    con::moveCursor(65, 20);
    con::write("         ");
    con::moveCursor(65, 20);
    con::brightOn();
    kv.SearchTerm = con::readLine(kTermMax);
    con::normalAttr();
    const std::string& term = kv.SearchTerm;
    if (term.empty()) return;
    if (frequency ? search::frequencyTermAccepted(term) : search::dateTermAccepted(term)) break;
  }
  askViewMode();
  searchLog();
}

void askViewMode() {
  con::writeLineEnd();
  con::write("View [");
  writeBright("A");
  con::write("]ll or [");
  writeBright("S");
  con::write("]top at end of each screen ?");
  int key;
  do {
    key = lettersOnlyUpper(con::readKey());
  } while (key != 'A' && key != 'S');
  kv.ViewMode = key == 'A' ? View::Scrolling : View::Paged;
  con::clearWindow();
  con::write("Oke one moment while I am checking the file ");
  writeBright(shownPath(currentLogPath()));
  con::write(" for : ");
  con::setForeground(0);
  con::setBackground(7);
  con::write(kv.SearchTerm);
  con::normalAttr();
  con::brightOn();
  con::writeLineEnd();
  con::write("   Date    start  end   frequency   call    connected time in/out");
  con::writeLineEnd();
  con::normalAttr();
  // A long path or term wraps the first row and pushes the heading into the results window;
  // the rows then start on a clean window instead of over the heading's remains.
  const bool spilled = con::cursorRow() > 3;
  con::setWindow(1, 3, 80, 25);
  if (spilled) con::clearWindow();
}

void searchLog() {
  uint32_t found = 0;
  uint32_t pageRows = 0;
  const std::string& path = currentLogPath();
  con::FileSystem& fs = con::fileSystem();
  con::FileHandle handle = -1;
  if (openLog(path, &handle) != 0) {
    writeLogTrouble("Unable to find or open " + std::string(shownPath(path)) + " !");
    endSearch(0);
    return;
  }
  bool quit = false;
  int readError = 0;
  {
    const OpenLog open(fs, handle);
    readError =
        search::searchEntries(fs, handle, kv.SearchTerm, found, [&](const search::Match& m) {
          ++pageRows;
          // A key pressed while rows scroll stops the display; the
          // prompt reads that key.
          if (con::keyPending()) {
            kv.ViewMode = View::Paged;
            pageRows = kPageRows;
          }
          if (pageRows == kPageRows && kv.ViewMode == View::Paged) {
            con::setForeground(128);
            con::setBackground(7);
            con::moveCursor(16, 23);
            con::write("Any key for next screen. Q to quit.");
            con::normalAttr();
            // PgDn is one key too: its scan code 81 must not read as
            // Q at the next prompt.
            kv.KeyChar = readWholeKey();
            if (lettersOnlyUpper(kv.KeyChar) == 'Q') {
              quit = true;
              return false;
            }
            if (kv.KeyChar == '*') kv.ViewMode = View::Scrolling;
            con::clearWindow();
            pageRows = 1;
          }
          search::buildResultRow(m.line, m.dayMonth, kv.ResultRow);
          showConnectionTime(m.line);
          return true;
        });
  }
  if (quit) return;
  // A log that fails half-way is said so: the count below covers only what was read.
  if (readError != 0) writeLogTrouble(unreadableLogLine(path));
  endSearch(found);
}

// Completes ResultRow with the minutes of the entry on line, which count in TotalMinutes, and
// writes it with the direction.
void showConnectionTime(std::string_view line) {
  const int16_t minutes = search::connectedMinutes(line);
  kv.TotalMinutes += minutes;
  search::appendMinutes(kv.ResultRow, minutes);
  kv.ResultRow += " minutes";
  kv.ResultRow += search::directionWord(line);
  con::write(kv.ResultRow);
  con::writeLineEnd();
}

}  // namespace

}  // namespace kvlog
