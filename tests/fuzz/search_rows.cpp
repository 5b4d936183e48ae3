// The item search: its pieces (selection, DayMonth, matching, minutes, rows, averages) per log
// line against the rules written plainly, and whole scrolling searches on the fake file
// system, row by row as they reach the screen.
#include "kvlog/search_rows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "kvlog/kvlog.h"
#include "kvlog/log_line.h"
#include "kvlog/paths.h"
#include "kvlog/search.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/log_lines.h"

namespace {

std::string piece(const std::string& line, std::size_t column, std::size_t count) {
  return column > line.size() ? std::string() : line.substr(column - 1, count);
}

bool takesPart(const std::string& line) {
  return line.find('/') == 2 || line.find('.') == 2;
}

std::string dayMonth(const std::string& line) {
  if (line.find('/') == 2) return piece(line, 4, 2) + "." + piece(line, 1, 2);
  return piece(line, 1, 5);
}

bool matches(const std::string& term, const std::string& line) {
  return term == "*" || piece(line, 51, term.size()) == term || piece(line, 43, 7) == term ||
         dayMonth(line) == term;
}

// Blanks, an optional sign, then digits to the end of the field; anything else is 0.
int number(const std::string& field) {
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  int sign = 1;
  if (field[i] == '+' || field[i] == '-') sign = field[i++] == '-' ? -1 : 1;
  if (i == field.size()) return 0;
  int value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return 0;
    value = value * 10 + (field[i] - '0');
  }
  return sign * value;
}

int16_t minutes(const std::string& line) {
  const int startHour = number(piece(line, 10, 2)), startMinute = number(piece(line, 13, 2));
  const int endHour = number(piece(line, 27, 2)), endMinute = number(piece(line, 30, 2));
  int m = (endHour * 60 + endMinute) - (startHour * 60 + startMinute);
  if (endHour < startHour) m += 1440;
  return static_cast<int16_t>(m);
}

// The whole row as it is written: date, times, frequency, call, minutes and direction.
std::string row(const std::string& line) {
  const std::string year = piece(line, 7, 2);
  const bool thisCentury = year.size() == 2 && isdigit(static_cast<uint8_t>(year[0])) &&
                           isdigit(static_cast<uint8_t>(year[1])) && std::stoi(year) <= 79;
  std::string call = piece(line, 51, 10);
  call = call.substr(0, call.find(' '));
  std::string r = dayMonth(line) + (thisCentury ? ".20" : ".19") + year + " " + piece(line, 10, 5) +
                  " " + piece(line, 27, 5) + " " + piece(line, 43, 7) + " Mhz " + call;
  FUZZ_CHECK(r.size() <= 45);
  r.resize(45, ' ');
  r += std::to_string(minutes(line));
  if (r.size() < 49) r.resize(49, ' ');
  r += " minutes";
  const std::string mark = piece(line, 50, 1);
  if (mark == "<") r += "   in";
  if (mark == ">") r += "   out";
  return r;
}

std::string average(int64_t total, uint32_t found) {
  if (found == 0) return "0";
  const uint64_t magnitude = total < 0 ? -static_cast<uint64_t>(total) : total;
  uint64_t tenths = magnitude * 10 / found;
  if ((magnitude * 10 % found) * 2 >= found) ++tenths;  // halves away from zero
  std::string text = (total < 0 && tenths > 0 ? "-" : "") + std::to_string(tenths / 10) + "." +
                     std::to_string(tenths % 10);
  return std::string(text.size() < 4 ? 4 - text.size() : 0, ' ') + text;
}

// A row of the screen as text, blanks at its end removed.
std::string screenRow(const con::Row& cells) {
  std::string text;
  for (const con::Cell& c : cells) text.push_back(static_cast<char>(c.ch));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What writing text at column 1 of a blank row shows (8 moves left, 7 only rings).
std::string shown(const std::string& text) {
  std::string cells(con::kScreenColumns, ' ');
  std::size_t x = 0;
  for (char c : text) {
    if (c == 7) continue;
    if (c == 8) {
      if (x > 0) --x;
      continue;
    }
    cells[x++] = c;
  }
  return cells.substr(0, cells.find_last_not_of(' ') + 1);
}

struct Rows : con::ScrollObserver {
  std::vector<std::string> out;
  void rowScrolledOut(const con::Row& r, int y) override {
    if (y == 2) out.push_back(screenRow(r));  // the results window starts at row 3
  }
};

void checkPieces(const std::string& line, const std::string& term) {
  namespace s = kvlog::search;
  FUZZ_CHECK(kvlog::isEntry(line) == takesPart(line));
  std::array<char, 5> buffer;
  const std::string_view dm = s::dayMonth(line, buffer);
  FUZZ_CHECK(dm == dayMonth(line));
  FUZZ_CHECK(s::matches(term, line, dm) == matches(term, line));
  FUZZ_CHECK(s::connectedMinutes(line) == minutes(line));
  std::string built;
  s::buildResultRow(line, dm, built);
  s::appendMinutes(built, s::connectedMinutes(line));
  built += " minutes";
  built += s::directionWord(line);
  FUZZ_CHECK(built == row(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t item = in.byte(), termKind = in.byte(), termPick = in.byte();
  const uint8_t pageKeys = in.byte();
  const int64_t total =
      static_cast<int64_t>(static_cast<int16_t>(in.byte() << 8 | in.byte())) * (in.byte() + 1);
  const uint32_t found = in.byte() % 64;
  FUZZ_CHECK(kvlog::search::averageText(total, found) == average(total, found));

  const std::string content(in.rest());
  const std::vector<std::string> lines = fuzz::referenceLines(content, 255);
  // The term: every entry, a call prefix, a DayMonth or a frequency of some line, or bytes.
  std::string term = "*";
  if (!lines.empty() && termKind % 4 != 0) {
    const std::string& line = lines[termPick % lines.size()];
    term = termKind % 4 == 1   ? piece(line, 51, termKind / 4 % 6 + 1)
           : termKind % 4 == 2 ? dayMonth(line)
                               : piece(line, 43, 7);
  }
  std::string typed;
  for (char c : term) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b > 32 && b != 127) typed += con::cp437ToUtf8(b);  // no editing keys, no blanks
  }
  for (const std::string& line : lines) checkPieces(line, term);

  // A whole search: C (or F, D) and the term, A or S, page keys, spaces for the rest.
  const char letter = "CCCCCFDc"[item % 8];
  const bool scrolling = item & 8;
  std::string keys = std::string(1, letter) + typed + "\r" + (scrolling ? "a" : "S");
  keys += std::string(pageKeys % 4, pageKeys & 16 ? 'q' : '*') + std::string(40, ' ');

  con::FakeFileSystem fs;
  fs.addFile("/kv/log.kv", content);
  con::HeadlessBackend backend(false);
  backend.recordFlushes(false);
  backend.type(keys);
  Rows rows;
  const int code = con::run(
      backend,
      [&] {
        kvlog::kv = kvlog::State{};
        kvlog::kv.DefaultLogPath = "\\KV\\LOG.KV";
        con::screen().setScrollObserver(&rows);
        kvlog::askSearchItem();
        return 0;
      },
      con::testing::platformOf(&fs));
  FUZZ_CHECK(fs.openHandles() == 0);  // the search closes the log on every way out
  FUZZ_CHECK(code == 0 || code == 255);

  // The term as the search has it: upper-cased for a call, as typed for a frequency or date.
  std::string searched;
  for (char c : term)
    if (static_cast<uint8_t>(c) > 32 && c != 127) searched += c;
  if (letter != 'F' && letter != 'D')
    for (char& c : searched) kvlog::upcaseChar(c);
  const bool accepted =
      !searched.empty() && (letter == 'F'   ? searched.size() == 7
                            : letter == 'D' ? searched.size() == 5 && searched.find('.') == 2
                                            : true);
  if (!accepted || !scrolling || code != 0) return 0;

  FUZZ_CHECK(kvlog::kv.SearchTerm == searched);
  std::vector<std::string> want;
  int64_t minutesSum = 0;
  for (const std::string& line : lines) {
    if (!takesPart(line) || !matches(searched, line)) continue;
    want.push_back(shown(row(line)));
    minutesSum += minutes(line);
  }
  FUZZ_CHECK(kvlog::kv.TotalMinutes == minutesSum);

  // The rows in the order shown: those that scrolled out, then the window as it stands.
  const con::Screen& last = backend.finalScreen();
  for (int y = 2; y < con::kScreenRows; ++y) rows.out.push_back(screenRow(last.row(y)));
  FUZZ_CHECK(rows.out.size() > want.size() + 1);
  for (std::size_t i = 0; i < want.size(); ++i) FUZZ_CHECK(rows.out[i] == want[i]);
  const std::string summary =
      "Found " + std::to_string(want.size()) + " entries with " + searched + ". Average";
  FUZZ_CHECK(rows.out[want.size()].empty());
  FUZZ_CHECK(rows.out[want.size() + 1].compare(0, summary.size(), summary) == 0 ||
             summary.size() > 80);
  return 0;
}
