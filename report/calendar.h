// Days and clock times of the log's entries, and the count of days that carries them to UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kvlog/search_rows.h"

namespace report {

struct CivilDay {
  int year = 0, month = 0, day = 0;
};

// Whether the day is one of the calendar's (the 30th of February is not; 2000 was a leap year).
bool isCalendarDay(const CivilDay& d);

// The entry's day from the pieces its row is read from: day.month as the search reads it in
// both date forms, the year of two digits in the report's century; none where the pieces are
// no day of the calendar.
std::optional<CivilDay> entryDay(const kvlog::search::RowPieces& p);

// A time hh:mm as minutes of the day; none where it is no clock time (24:00, 7:5, ab:cd).
std::optional<int> clockMinutes(std::string_view hhmm);

// Days since 1970-01-01, and back.
int64_t daysFromCivil(const CivilDay& d);
CivilDay civilFromDays(int64_t days);

}  // namespace report
