// The item search's pure pieces: reading log lines into result rows, minutes and averages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvlog::search {

// Columns `column` (1-based) to column + count - 1 of a line; shorter or empty on a short line.
std::string_view piece(std::string_view line, std::size_t column, std::size_t count);

// A line takes part in the search when its first "/" or its first "." stands at column 3.
bool takesPart(std::string_view line);

// The entry's date as day.month (14.02) for both date forms; a short line gives less.
// The result lies in `buffer` or in `line`.
std::string_view dayMonth(std::string_view line, std::array<char, 5>& buffer);

// "*" matches every entry; any other term a callsign prefix, the frequency or the DayMonth.
bool matches(std::string_view term, std::string_view line, std::string_view dayMonth);

// A two-character time field as a number: blanks, a sign, digits to the end; else 0.
int16_t fieldNumber(std::string_view field);

// Connected minutes from the start and end time of a line, the day change decided by the
// hours alone.
int16_t connectedMinutes(std::string_view line);

// The row's first part: date, times, frequency and callsign (at most 45 characters).
void buildResultRow(std::string_view line, std::string_view dayMonth, std::string& row);

// The row's minutes column: blanks to 45, the minutes, blanks to 49.
void appendMinutes(std::string& row, int16_t minutes);

// The direction word from column 50: "   in", "   out" or nothing.
std::string_view directionWord(std::string_view line);

// The average connected time with one decimal, halves away from zero, right-aligned in 4;
// "0" when nothing was found.
std::string averageText(int64_t totalMinutes, uint32_t found);

}  // namespace kvlog::search
