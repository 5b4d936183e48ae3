// Loading a log: the load screen, the scan with its progress marks, and menu item 6.
#include <algorithm>
#include <bit>
#include <cstring>

#include "console/console.h"
#include "console/files.h"
#include "kvlog/kvlog.h"
#include "kvlog/tally_index.h"

namespace kvlog {

namespace {

using con::kBell;
using con::kExitError;
constexpr uint8_t kProgressMark = 4;  // a diamond
constexpr uint8_t kMarkEvery = 30;
constexpr uint32_t kSuspectLimit = 6;

void closeLog() {
  if (kv.LogFile >= 0) con::fileSystem().close(kv.LogFile);
  kv.LogFile = -1;
}

using tallyindex::load64;

// Bit 7 of each byte of x that equals c, and no other bit (exact, without false matches).
uint64_t bytesEqual(uint64_t x, uint8_t c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t y = x ^ (0x0101010101010101u * c);
  return ~(((y & kLow7) + kLow7) | y | kLow7);
}

// The index of the first byte set in a bytesEqual mask (little-endian), or `none`.
std::size_t firstByte(uint64_t mask, std::size_t none) {
  return mask ? static_cast<std::size_t>(std::countr_zero(mask) / 8) : none;
}

std::size_t firstBlank(std::string_view line) {
  const char* p = line.data();
  std::size_t i = 0;
  // Eight bytes at a time while they lie inside the line; the usual line has it at column 9.
  for (; i + 8 <= line.size(); i += 8) {
    if (const uint64_t m = bytesEqual(load64(p + i), ' ')) return i + firstByte(m, 0);
  }
  while (i < line.size() && p[i] != ' ') ++i;
  return i;
}

// The call field, columns 51 to 56, cut before a station number and before a blank.
std::string_view callField(std::string_view line) {
  if (line.size() <= 50) return {};
  const char* call = line.data() + 50;
  std::size_t n = std::min<std::size_t>(line.size() - 50, 6);
  if (line.size() >= 58) {
    const uint64_t w = load64(call);
    // The first "-" cuts the call, unless it stands in the first three places.
    const std::size_t dash = firstByte(bytesEqual(w, '-') & 0x0000808080808080u, 6);
    if (dash >= 3) n = std::min(n, dash);
    n = std::min(n, firstByte(bytesEqual(w, ' ') & 0x0000808080808080u, 6));
    return {call, n};
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (call[i] == '-') {
      if (i >= 3) n = i;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (call[i] == ' ') {
      n = i;
      break;
    }
  }
  return {call, n};
}

// tallyValue for a field of the line just read, packing it with one load where the line
// goes on far enough behind it.
void tallyField(Tally& table, std::string_view field, const char* lineEnd) {
  if (field.empty()) return;
  if (field.size() <= 8 && field.size() <= table.maxName && lineEnd - field.data() >= 8) {
    tallyindex::countName(table, field, tallyindex::packWide(field.data(), field.size()));
  } else {
    tallyValue(table, field);
  }
}

}  // namespace

const std::string& currentLogPath() {
  return kv.UsingChosenLog ? kv.ChosenLogPath : kv.DefaultLogPath;
}

LineFields lineFields(std::string_view line) {
  LineFields f;
  const char* p = line.data();
  const std::size_t length = line.size();
  if (length < 53) f.suspect = line.find('-') != 15;

  f.date = line.substr(0, 8);
  // The first "/" or the first "." at column 3.
  if (length > 2 && (p[2] == '/' || p[2] == '.')) f.entry = p[0] != p[2] && p[1] != p[2];

  f.call = callField(line);

  // As long as the column of the line's first blank: 9 in the usual form, giving 43-49.
  const std::size_t blank = firstBlank(line);
  if (blank < length && length > 42) {
    f.frequency = line.substr(42, std::min<std::size_t>(blank + 1, 7));
  }
  return f;
}

void loadLog(std::string& path, LoadForm form) {
  con::moveCursor(11, 1);
  con::write("One moment please.......reading your logfile and counting.");
  con::writeLineEnd();

  // Computed in 8 bits: a long path puts the column outside the window and the move is ignored.
  con::moveCursor(static_cast<uint8_t>(29 - static_cast<int>(path.size() / 2)), 3);
  con::write("Filesize ");
  con::brightOn();
  upcaseText(path);
  con::write(path);
  con::normalAttr();
  con::write(" = ");

  int file = -1;
  con::FileInfo info;
  int error = openLog(path, &file);
  if (error == 0) {
    error = con::fileSystem().infoOf(file, &info);
    if (error != 0) con::fileSystem().close(file);
  }
  if (error != 0) {
    con::writeLineEnd();
    con::writeLineEnd();
    con::write("Unable to find or open ");
    con::write(form == LoadForm::StartUp ? std::string_view("LOG.KV") : std::string_view(path));
    con::write(" !");
    con::writeChar(kBell);
    con::writeLineEnd();
    if (form == LoadForm::StartUp) {
      setCursorVisible(1);
      con::exitProgram(kExitError);
    }
    con::writeLineEnd();
    con::write("Press any key.....");
    con::writeLineEnd();
    readWholeKey();  // any key goes on
    return;
  }
  kv.LogFile = file;

  con::brightOn();
  con::writeInt(static_cast<int64_t>(info.size / 1024));
  con::normalAttr();
  con::write(" Kb");
  con::writeLineEnd();
  con::writeLineEnd();

  con::write("Checking following callsigns");
  std::size_t listed = 0;
  if (form == LoadForm::StartUp) {
    listed = std::min<std::size_t>(kv.ArgumentCount, kSearchCallSlots);
  } else {
    while (listed < kSearchCallSlots && !kv.SearchCallList[listed].empty()) ++listed;
  }
  for (std::size_t i = 0; i < listed; ++i) {
    con::write(" : ");
    con::writeBright(kv.SearchCallList[i]);
  }
  if (listed == 0) con::write(" : None.");
  con::writeLineEnd();
  con::writeLineEnd();

  scanLog();

  con::writeLineEnd();
  con::writeLineEnd();
  con::write(form == LoadForm::StartUp ? "Any key......" : "Any key.......");
  con::writeLineEnd();
  readWholeKey();  // any key goes on

  prepareSortedCalls();
  if (form == LoadForm::StartUp) mainMenu();
}

void scanLog() {
  kv.SuspectLines = 0;
  con::LineReader reader(con::fileSystem(), kv.LogFile, kLogLineMax);
  while (reader.next(kv.LogLine)) {
    ++kv.ProgressCount;
    ++kv.TotalLines;
    if (kv.ProgressCount == kMarkEvery) {
      kv.ProgressCount = 0;
      con::brightOn();
      con::writeChar(kProgressMark);
      con::normalAttr();
    }

    const LineFields f = lineFields(kv.LogLine);
    if (f.suspect && ++kv.SuspectLines > kSuspectLimit) {
      con::writeLineEnd();
      con::writeLineEnd();
      con::writeChar(kBell);
      con::write("This does not look like a valid logfile !");
      con::writeLineEnd();
      con::delayMs(2000);
      break;
    }
    if (f.entry) {
      const char* lineEnd = kv.LogLine.data() + kv.LogLine.size();
      tallyField(kv.CallTally, f.call, lineEnd);
      tallyField(kv.DateTally, f.date, lineEnd);
      tallyField(kv.FrequencyTally, f.frequency, lineEnd);
    }
  }
  closeLog();
}

void chooseLogFile() {
  if (kv.UsingChosenLog) kv.SavedChosenLogPath = kv.ChosenLogPath;
  con::writeLineEnd();
  con::writeLineEnd();
  con::write("Which file should I read (X is ");
  con::write(kv.DefaultLogPath);
  con::write(") ? ");
  con::brightOn();
  kv.ChosenLogPath = con::readLine(kPathMax);
  con::normalAttr();

  if (kv.ChosenLogPath == "x") kv.ChosenLogPath = kv.DefaultLogPath;
  if (kv.ChosenLogPath.empty()) {
    kv.ChosenLogPath = kv.UsingChosenLog ? kv.SavedChosenLogPath : kv.DefaultLogPath;
    return;
  }
  kv.TotalLines = 0;
  kv.ProgressCount = 0;
  kv.UsingChosenLog = true;
  clearTallies();
  con::clearWindow();
  loadLog(kv.ChosenLogPath, LoadForm::Menu);
}

}  // namespace kvlog
