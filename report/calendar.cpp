/*
 * Checks the days and clock times of log entries and converts days to and from a count since
 * 1970-01-01. Text that is not exactly digits in the expected places gives no value instead of a
 * guess, so callers can leave the entry or its date out. The day count lets a time cross midnight,
 * a month or a year by plain addition.
 */
#include "report/calendar.h"

namespace report {

namespace {

// Two decimal digits as a number; none where either is no digit.
std::optional<int> twoDigits(std::string_view s) {
  // The length is tested first, so both characters exist. A blank or a sign is no digit: " 9"
  // gives none.
  if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return {};
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

bool isCalendarDay(const CivilDay& d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked before it indexes the table below.
  if (d.month < 1 || d.month > 12 || d.day < 1) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

std::optional<CivilDay> entryDay(const kvlog::search::RowPieces& p) {
  const std::string_view dm = p.dayMonth;
  if (dm.size() != 5 || dm[2] != '.') return {};
  const std::optional<int> day = twoDigits(dm.substr(0, 2)), month = twoDigits(dm.substr(3, 2)),
                           year = twoDigits(p.year), century = twoDigits(p.century);
  if (!day || !month || !year || !century) return {};
  // Century 19 and year 91 make 1991.
  const CivilDay d{*century * 100 + *year, *month, *day};
  if (!isCalendarDay(d)) return {};
  return d;
}

std::optional<int> clockMinutes(std::string_view hhmm) {
  if (hhmm.size() != 5 || hhmm[2] != ':') return {};
  const std::optional<int> hour = twoDigits(hhmm.substr(0, 2)), minute = twoDigits(hhmm.substr(3));
  if (!hour || !minute || *hour > 23 || *minute > 59) return {};
  return *hour * 60 + *minute;
}

// Howard Hinnant's days_from_civil and civil_from_days, for the proleptic Gregorian calendar.
int64_t daysFromCivil(const CivilDay& d) {
  // The year is counted from March, so a leap day comes last: 2000-02-29 belongs to 1999.
  const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Division truncates toward zero; the 399 makes it round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDay civilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. For an era's last day, 146096, this is 145999 / 365 =
  // 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month,
          static_cast<int>(doy - (153 * mp + 2) / 5 + 1)};
}

}  // namespace report
