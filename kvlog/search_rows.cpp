// The item search apart from its screen: which entries match, their rows, minutes and average.
#include "kvlog/search_rows.h"

#include <algorithm>
#include <charconv>

#include "kvlog/kvlog.h"
#include "kvlog/log_line.h"

namespace kvlog {

namespace search {

// A '/' date has the month first, so the halves are swapped: 02/14/92 becomes 14.02, at most 2 + 1
// + 2 characters, which just fills the buffer. Any other line gives a view of its own first five
// columns.
std::string_view dayMonth(std::string_view line, std::array<char, 5>& buffer) {
  if (entrySeparator(line) != '/') return piece(line, 1, 5);
  const std::string_view day = piece(line, 4, 2), month = piece(line, 1, 2);
  std::size_t n = 0;
  for (const char c : day) buffer[n++] = c;
  buffer[n++] = '.';
  for (const char c : month) buffer[n++] = c;
  return {buffer.data(), n};
}

// A term is tried against all three fields, whichever item was asked for. An empty term would
// match every line; the prompts return before searching with one.
bool matches(std::string_view term, std::string_view line, std::string_view dayMonth) {
  if (term == "*") return true;
  return piece(line, 51, term.size()) == term || piece(line, 43, 7) == term || dayMonth == term;
}

int16_t fieldNumber(std::string_view field) {
  // The usual field, two digits, as every entry's times have them.
  if (field.size() == 2 && field[0] >= '0' && field[0] <= '9' && field[1] >= '0' && field[1] <= '9')
    return static_cast<int16_t>((field[0] - '0') * 10 + (field[1] - '0'));
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  // Steps over the sign and notes a minus; a sign with nothing behind it then gives 0.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == field.size()) return 0;  // no digit
  int16_t value = 0;
  for (; i < field.size(); ++i) {
    // One other character voids the whole field, a blank behind the digit too: " 7" is 7, but "7 "
    // is 0.
    if (field[i] < '0' || field[i] > '9') return 0;
    value = static_cast<int16_t>(value * 10 + (field[i] - '0'));
  }
  return negative ? static_cast<int16_t>(-value) : value;
}

// From 23:58 to 00:12 the difference is 12 - 1438 = -1426, and as hour 0 is below 23 a day is
// added: 14 minutes.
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

// The pieces are views into line and dayMonth, so both must outlive them.
RowPieces rowPieces(std::string_view line, std::string_view dayMonth) {
  RowPieces p;
  p.dayMonth = dayMonth;
  // Two-digit years up to 79 are this century's: a link of 2024 must not read 1924.
  p.year = piece(line, 7, 2);
  const std::string_view y = p.year;
  const bool digits = y.size() == 2 && y[0] >= '0' && y[0] <= '9' && y[1] >= '0' && y[1] <= '9';
  p.century = digits && (y[0] - '0') * 10 + (y[1] - '0') <= 79 ? "20" : "19";
  p.start = piece(line, 10, 5);
  p.end = piece(line, 27, 5);
  p.frequency = piece(line, 43, 7);
  const std::string_view call = piece(line, 51, 10);
  // Without a blank find gives npos and all ten columns are taken. A suffix such as -1 stays.
  p.call = call.substr(0, call.find(' '));
  return p;
}

// The 9 is the fixed text: one '.', three single blanks and the five characters of " Mhz ". The
// size must equal what the put calls write, since put checks no bounds; a piece added below must
// be added to the sum too.
void buildResultRow(std::string_view line, std::string_view dayMonth, std::string& row) {
  const RowPieces p = rowPieces(line, dayMonth);
  // Put together in place: the pieces and the text between them.
  row.resize(p.dayMonth.size() + p.century.size() + p.year.size() + p.start.size() + p.end.size() +
             p.frequency.size() + p.call.size() + 9);
  std::size_t n = 0;
  // A byte at a time: the pieces are short, shorter than a call of memcpy is worth.
  char* out = row.data();
  const auto put = [&](std::string_view piece) {
    for (const char c : piece) out[n++] = c;
  };
  put(p.dayMonth);
  put(".");
  put(p.century);
  put(p.year);
  put(" ");
  put(p.start);
  put(" ");
  put(p.end);
  put(" ");
  put(p.frequency);
  put(" Mhz ");
  put(p.call);
}

void appendMinutes(std::string& row, int16_t minutes) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, minutes).ptr;
  const std::size_t n = static_cast<std::size_t>(end - digits);
  // One resize for the blanks, the digits and the blanks behind them.
  const std::size_t from = std::max<std::size_t>(row.size(), 45);
  // Minutes of 14 behind a row of 41 characters go to index 45, and the row ends at 49. More than
  // four digits lengthen the row instead of being cut.
  const std::size_t size = std::max(from + n, std::size_t{49});
  row.resize(size, ' ');
  for (std::size_t i = 0; i < n; ++i) row[from + i] = digits[i];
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
  // 7 minutes over 4 entries: (140 + 4) / 8 = 18 tenths, shown as " 1.8".
  const uint64_t tenths = (20 * magnitude + found) / (2 * static_cast<uint64_t>(found));
  // No minus when the tenths round to 0: -1 over 30 entries reads " 0.0".
  std::string text = totalMinutes < 0 && tenths != 0 ? "-" : "";
  text += std::to_string(tenths / 10);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text;
}

// The length alone decides, so "*" is refused here and works only as a call term.
bool frequencyTermAccepted(std::string_view term) {
  return term.size() == 7;
}

bool dateTermAccepted(std::string_view term) {
  return term.size() == 5 && term.find('.') == 2;
}

// Adds to found without clearing it, so the caller starts it at 0. Each line reuses the one
// day.month buffer, so show must not keep a Match after it returns.
int searchEntries(con::FileSystem& fs, con::FileHandle file, std::string_view term, uint32_t& found,
                  const std::function<bool(const Match&)>& show) {
  con::LineReader reader(fs, file, kLogLineMax);
  std::array<char, 5> dayMonthBuffer;
  reader.eachLine([&](std::string_view line) {
    if (!isEntry(line)) return true;
    Match m;
    m.line = line;
    m.dayMonth = dayMonth(line, dayMonthBuffer);
    if (!matches(term, line, m.dayMonth)) return true;
    if (!show(m)) return false;
    // Counted only after show has taken the entry, so one refused at the page prompt is left out.
    ++found;
    return true;
  });
  return reader.error();
}

}  // namespace search

}  // namespace kvlog
