// The item search's pure pieces: reading log lines into result rows, minutes and averages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/files.h"

namespace kvlog::search {

// Columns `column` (1-based) to column + count - 1 of a line; shorter or empty on a short line.
// Inline: a row is made of a dozen.
inline std::string_view piece(std::string_view line, std::size_t column, std::size_t count) {
  if (column == 0 || column > line.size()) return {};
  return line.substr(column - 1, count);
}

// The entry's date as day.month (14.02) for both date forms; a short line gives less.
// The result lies in `buffer` or in `line`.
std::string_view dayMonth(std::string_view line, std::array<char, 5>& buffer);

// "*" matches every entry; any other term a callsign prefix, the frequency or the day.month.
bool matches(std::string_view term, std::string_view line, std::string_view dayMonth);

// A two-character time field as a number: blanks, a sign, digits to the end; else 0.
int16_t fieldNumber(std::string_view field);

// Connected minutes from the start and end time of a line, the day change decided by the
// hours alone.
int16_t connectedMinutes(std::string_view line);

// The pieces of an entry's row as the row shows them; shorter or empty on a short line.
struct RowPieces {
  std::string_view dayMonth;
  std::string_view century;    // "20" for a two-digit year up to 79, else "19"
  std::string_view year;       // columns 7-8
  std::string_view start;      // columns 10-14
  std::string_view end;        // columns 27-31
  std::string_view frequency;  // columns 43-49
  std::string_view call;       // from column 51 up to the first blank among columns 51-60
};
RowPieces rowPieces(std::string_view line, std::string_view dayMonth);

// The row's first part: date, times, frequency and callsign (at most 45 characters).
void buildResultRow(std::string_view line, std::string_view dayMonth, std::string& row);

// The row's minutes column: blanks to 45, the minutes, blanks to 49.
void appendMinutes(std::string& row, int16_t minutes);

// The direction word from column 50: "   in", "   out" or nothing.
std::string_view directionWord(std::string_view line);

// The average connected time with one decimal, halves away from zero, right-aligned in 4;
// "0" when nothing was found.
std::string averageText(int64_t totalMinutes, uint32_t found);

// The answers that the frequency and the date questions take: 7 characters (like 144.650), and
// 5 characters with the first "." at position 3 (like 14.02). No other test is made.
bool frequencyTermAccepted(std::string_view term);
bool dateTermAccepted(std::string_view term);

// An entry that matches the term: its line and its day.month (dayMonth above).
struct Match {
  std::string_view line;
  std::string_view dayMonth;
};

// Reads the open log from where it stands and hands each entry that matches term to show, in
// the log's order; the entry's line stays valid while show has it. An entry that show takes
// (true) is counted in found; false ends the search before it. Returns the read error that
// ended the log early, or 0.
int searchEntries(con::FileSystem& fs, con::FileHandle file, std::string_view term, uint32_t& found,
                  const std::function<bool(const Match&)>& show);

}  // namespace kvlog::search
