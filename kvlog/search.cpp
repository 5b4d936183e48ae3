// Menu item 7: search the log by call prefix, frequency or date, with each link's minutes.
#include "kvlog/search.h"

#include <charconv>

#include "console/console.h"
#include "console/files.h"
#include "kvlog/kvlog.h"

namespace kvlog {

namespace search {

std::string_view piece(std::string_view line, std::size_t column, std::size_t count) {
  if (column == 0 || column > line.size()) return {};
  return line.substr(column - 1, count);
}

bool takesPart(std::string_view line) {
  if (line.size() < 3) return false;
  const char c = line[2];
  return (c == '/' || c == '.') && line[0] != c && line[1] != c;
}

std::string_view dayMonth(std::string_view line, std::array<char, 5>& buffer) {
  const bool monthFirst = line.size() >= 3 && line[2] == '/' && line[0] != '/' && line[1] != '/';
  if (!monthFirst) return piece(line, 1, 5);
  const std::string_view day = piece(line, 4, 2), month = piece(line, 1, 2);
  std::size_t n = 0;
  for (const char c : day) buffer[n++] = c;
  buffer[n++] = '.';
  for (const char c : month) buffer[n++] = c;
  return {buffer.data(), n};
}

bool matches(std::string_view term, std::string_view line, std::string_view dayMonth) {
  if (term == "*") return true;
  return piece(line, 51, term.size()) == term || piece(line, 43, 7) == term || dayMonth == term;
}

int16_t fieldNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == field.size()) return 0;  // no digit
  int16_t value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return 0;
    value = static_cast<int16_t>(value * 10 + (field[i] - '0'));
  }
  return negative ? static_cast<int16_t>(-value) : value;
}

int16_t connectedMinutes(std::string_view line) {
  const int16_t startHour = fieldNumber(piece(line, 10, 2));
  const int16_t startMinute = fieldNumber(piece(line, 13, 2));
  const int16_t endHour = fieldNumber(piece(line, 27, 2));
  const int16_t endMinute = fieldNumber(piece(line, 30, 2));
  int16_t minutes =
      static_cast<int16_t>((endHour * 60 + endMinute) - (startHour * 60 + startMinute));
  if (endHour < startHour) minutes = static_cast<int16_t>(minutes + 1440);  // past midnight
  return minutes;
}

void buildResultRow(std::string_view line, std::string_view dayMonth, std::string& row) {
  row.clear();
  row.append(dayMonth);
  // Two-digit years up to 79 are this century's: a link of 2024 must not read 1924.
  const std::string_view year = piece(line, 7, 2);
  const bool digits =
      year.size() == 2 && year[0] >= '0' && year[0] <= '9' && year[1] >= '0' && year[1] <= '9';
  row.append(digits && (year[0] - '0') * 10 + (year[1] - '0') <= 79 ? ".20" : ".19");
  row.append(year);
  row.push_back(' ');
  row.append(piece(line, 10, 5));
  row.push_back(' ');
  row.append(piece(line, 27, 5));
  row.push_back(' ');
  row.append(piece(line, 43, 7));
  row.append(" Mhz ");
  const std::string_view call = piece(line, 51, 10);
  row.append(call.substr(0, call.find(' ')));
}

void appendMinutes(std::string& row, int16_t minutes) {
  if (row.size() < 45) row.append(45 - row.size(), ' ');
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, minutes).ptr;
  row.append(digits, static_cast<std::size_t>(end - digits));
  if (row.size() < 49) row.append(49 - row.size(), ' ');
}

std::string_view directionWord(std::string_view line) {
  const std::string_view mark = piece(line, 50, 1);
  if (mark == "<") return "   in";
  if (mark == ">") return "   out";
  return {};
}

std::string averageText(int64_t totalMinutes, uint32_t found) {
  if (found == 0) return "0";
  // Tenths of a minute, rounded half away from zero: (2|10T| + n) / 2n.
  const uint64_t magnitude = totalMinutes < 0 ? 0 - static_cast<uint64_t>(totalMinutes)
                                              : static_cast<uint64_t>(totalMinutes);
  const uint64_t tenths = (20 * magnitude + found) / (2 * static_cast<uint64_t>(found));
  std::string text = totalMinutes < 0 && tenths != 0 ? "-" : "";
  text += std::to_string(tenths / 10);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

}  // namespace search

namespace {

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

void writeLogTrouble(std::string_view what, const std::string& path) {
  con::write(what);
  con::write(path);
  con::write(" !");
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
    if (frequency ? term.size() == 7 : term.size() == 5 && term.find('.') == 2) break;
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
  writeBright(currentLogPath());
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
    writeLogTrouble("Unable to find or open ", path);
    endSearch(0);
    return;
  }
  int readError = 0;
  {
    const OpenLog open(fs, handle);
    con::LineReader reader(fs, handle, kLogLineMax);
    std::string& line = kv.LogLine;  // the load's line buffer: grown once, then reused
    std::array<char, 5> dayMonthBuffer;
    while (reader.next(line)) {
      if (!search::takesPart(line)) continue;
      const std::string_view DayMonth = search::dayMonth(line, dayMonthBuffer);
      if (!search::matches(kv.SearchTerm, line, DayMonth)) continue;
      ++pageRows;
      // A key pressed while rows scroll stops the display; the prompt reads that key.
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
        // PgDn is one key too: its scan code 81 must not read as Q at the next prompt.
        kv.KeyChar = readWholeKey();
        if (lettersOnlyUpper(kv.KeyChar) == 'Q') return;
        if (kv.KeyChar == '*') kv.ViewMode = View::Scrolling;
        con::clearWindow();
        pageRows = 1;
      }
      ++found;
      search::buildResultRow(line, DayMonth, kv.ResultRow);
      showConnectionTime(line);
    }
    readError = reader.error();
  }
  // A log that fails half-way is said so: the count below covers only what was read.
  if (readError != 0) writeLogTrouble("Unable to read ", path);
  endSearch(found);
}

void showConnectionTime(std::string_view line) {
  const int16_t minutes = search::connectedMinutes(line);
  kv.TotalMinutes += minutes;
  search::appendMinutes(kv.ResultRow, minutes);
  con::write(kv.ResultRow);
  con::write(" minutes");
  con::write(search::directionWord(line));
  con::writeLineEnd();
}

}  // namespace kvlog
