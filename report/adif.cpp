/*
 * Turns log entries into ADIF records: a header first, then one row for each matching entry that
 * has a valid day, clock times and a call in printable ASCII. prepareAdif has to run before
 * writeAdif, because it settles the station, the creation time and the rule that takes local times
 * to UTC. writeAdif then hands the search a callback that has entryRecord fill one shared vector
 * of values, and writes that vector as a row or counts the entry as left out. Both report a
 * problem as text and success as an empty string.
 */
#include "report/adif.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

#include "console/process.h"
#include "kvlog/search_rows.h"
#include "report/calendar.h"
#include "report/text.h"

namespace report {

namespace {

// A record's fields, in the order written.
enum Field {
  // Each enumerator is the index of a value in the vector that writeAdif sizes with kFields, so
  // kFields has to stay last. A new field needs its name at the same place in kFieldNames, or
  // values would be written under the wrong names.
  Call,
  Ssid,
  QsoDate,
  TimeOn,
  QsoDateOff,
  TimeOff,
  Freq,
  Band,
  Mode,
  Direction,
  Station,
  kFields
};
const std::vector<std::string_view> kFieldNames = {"CALL",
                                                   "APP_KVLOG_SSID",
                                                   "QSO_DATE",
                                                   "TIME_ON",
                                                   "QSO_DATE_OFF",
                                                   "TIME_OFF",
                                                   "FREQ",
                                                   "BAND",
                                                   "MODE",
                                                   "APP_KVLOG_DIRECTION",
                                                   "STATION_CALLSIGN"};

// Since both edges count as inside, neighbouring bands must not share one: 6m ends at 54'000'000
// and 5m begins one hertz above. bandOf takes the first row that fits.
struct BandEdges {
  uint64_t low, high;  // Hz, both inclusive
  std::string_view name;
};

// ADIF 3.1.4's band table.
constexpr BandEdges kBands[] = {
    {135'700, 137'800, "2190m"},
    {472'000, 479'000, "630m"},
    {501'000, 504'000, "560m"},
    {1'800'000, 2'000'000, "160m"},
    {3'500'000, 4'000'000, "80m"},
    {5'060'000, 5'450'000, "60m"},
    {7'000'000, 7'300'000, "40m"},
    {10'100'000, 10'150'000, "30m"},
    {14'000'000, 14'350'000, "20m"},
    {18'068'000, 18'168'000, "17m"},
    {21'000'000, 21'450'000, "15m"},
    {24'890'000, 24'990'000, "12m"},
    {28'000'000, 29'700'000, "10m"},
    {40'000'000, 45'000'000, "8m"},
    {50'000'000, 54'000'000, "6m"},
    {54'000'001, 69'900'000, "5m"},
    {70'000'000, 71'000'000, "4m"},
    {144'000'000, 148'000'000, "2m"},
    {222'000'000, 225'000'000, "1.25m"},
    {420'000'000, 450'000'000, "70cm"},
    {902'000'000, 928'000'000, "33cm"},
    {1'240'000'000, 1'300'000'000, "23cm"},
    {2'300'000'000, 2'450'000'000, "13cm"},
    {3'300'000'000, 3'500'000'000, "9cm"},
    {5'650'000'000, 5'925'000'000, "6cm"},
    {10'000'000'000, 10'500'000'000, "3cm"},
    {24'000'000'000, 24'250'000'000, "1.25cm"},
    {47'000'000'000, 47'200'000'000, "6mm"},
    {75'500'000'000, 81'000'000'000, "4mm"},
    {119'980'000'000, 123'000'000'000, "2.5mm"},
    {134'000'000'000, 149'000'000'000, "2mm"},
    {241'000'000'000, 250'000'000'000, "1mm"},
    {300'000'000'000, 7'500'000'000'000, "submm"},
};

// A frequency in MHz as Hz: digits with at most one point and at most six digits behind it.
std::optional<uint64_t> hertzOf(std::string_view megahertz) {
  uint64_t whole = 0, fraction = 0;
  // fractionDigits stays -1 until the point is met, so it also tells which side of the point a
  // digit belongs to.
  int fractionDigits = -1, digits = 0;
  for (const char c : megahertz) {
    if (c == '.' && fractionDigits < 0) {
      fractionDigits = 0;
    } else if (c >= '0' && c <= '9' && fractionDigits < 6 && digits < 12) {
      ++digits;
      if (fractionDigits < 0) {
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
      } else {
        fraction = fraction * 10 + static_cast<uint64_t>(c - '0');
        ++fractionDigits;
      }
    } else {
      return {};
    }
  }
  // An empty text or a lone point has passed the loop without a digit.
  if (digits == 0) return {};
  // Scales the fraction to six places: "144.650" gives whole 144 and fraction 650, three more
  // steps make that 650000, and the result is 144650000.
  for (int i = fractionDigits < 0 ? 0 : fractionDigits; i < 6; ++i) fraction *= 10;
  return whole * 1'000'000 + fraction;
}

// ADIF's text: printable ASCII.
bool adifText(std::string_view s) {
  // Bytes above 127 fail whether char is signed or not: they are either negative or greater than
  // '~'.
  for (const char c : s)
    if (c < ' ' || c > '~') return false;
  return true;
}

// Days count from 1 January 1970, as the callers get them by dividing Unix seconds by 86400.
std::string dateText(int64_t days) {
  const CivilDay d = civilFromDays(days);
  std::array<char, 16> b{};
  std::snprintf(b.data(), b.size(), "%04d%02d%02d", d.year, d.month, d.day);
  return b.data();
}

// HHMM, or HHMMSS where a zone's offset leaves seconds.
std::string timeText(int64_t secondsOfDay, bool withSeconds) {
  std::array<char, 16> b{};
  const auto t = static_cast<int>(secondsOfDay);
  if (withSeconds) {
    std::snprintf(b.data(), b.size(), "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
  } else {
    std::snprintf(b.data(), b.size(), "%02d%02d", t / 3600, t / 60 % 60);
  }
  return b.data();
}

// Plain division rounds toward zero, which would put times before 1970 on the wrong day. For -60
// seconds it gives day 0, while this gives day -1, leaving 86340 seconds, or 2359.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The date and time fields of a UTC time.
void putTime(int64_t utc, std::vector<Value>& values, Field date, Field time) {
  const int64_t days = floorDiv(utc, 86400), seconds = utc - days * 86400;
  values[date].text = dateText(days);
  values[time].text = timeText(seconds, seconds % 60 != 0);
}

// The record of an entry; false where the entry is left out (no day, no clock time, or a call
// that ADIF's text cannot carry).
bool entryRecord(const kvlog::search::Match& m, int16_t minutes, const AdifSetting& setting,
                 std::vector<Value>& values) {
  const kvlog::search::RowPieces p = kvlog::search::rowPieces(m.line, m.dayMonth);
  const std::optional<CivilDay> day = entryDay(p);
  const std::optional<int> start = clockMinutes(p.start), end = clockMinutes(p.end);
  // Every reason to leave an entry out is checked before values is touched. The end time only has
  // to be readable here; the end written below comes from the minutes.
  if (!day || !start || !end || p.call.empty() || !adifText(p.call)) return false;
  // The vector still holds the previous record. Without this, an entry with an unreadable
  // frequency would take over the last one's frequency and band.
  for (Value& v : values) v.text.clear();

  const SplitCall call = splitSsid(p.call);
  values[Call].text = call.call;
  values[Ssid].text = call.ssid;
  // The log has no end date: the end is the start and kvlog's connected minutes, by whose rule
  // a link whose end hour is before its start hour ended the next day.
  const int64_t startLocal = daysFromCivil(*day) * 86400 + int64_t{*start} * 60;
  // A start at 23:58 is 86280 seconds into its day; 14 minutes make it 87120, which is 00:12 on
  // the next day.
  const int64_t endLocal = startLocal + int64_t{minutes} * 60;
  putTime(setting.times.utcOf(startLocal), values, QsoDate, TimeOn);
  putTime(setting.times.utcOf(endLocal), values, QsoDateOff, TimeOff);

  const std::string_view frequency = withoutBlanks(p.frequency);
  // The number serves only as a check, and the frequency is written as logged. One outside all the
  // bands still gets its frequency, with an empty band.
  if (hertzOf(frequency)) {
    values[Freq].text = frequency;
    values[Band].text = bandOf(frequency);
  }
  values[Mode].text = "PKT";
  values[Direction].text = withoutBlanks(kvlog::search::directionWord(m.line));
  values[Station].text = setting.station;
  return true;
}

// The log's path in the header's ASCII text, with "?" for what it cannot carry.
std::string headerPath(std::string_view path) {
  std::string text(path);
  for (char& c : text)
    if (c < ' ' || c > '~' || c == '<') c = '?';
  return text;
}

}  // namespace

// Splits at the last dash if one or two digits of value 0 to 15 follow: "PA3X-12" gives "PA3X" and
// "12", while "PA3X-16", "PA3X-" and "-5" stay whole with an empty second part. Both parts are
// views into the caller's text, which must outlive them.
SplitCall splitSsid(std::string_view call) {
  const std::size_t dash = call.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return {call, {}};
  const std::string_view ssid = call.substr(dash + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (ssid.empty() || ssid.size() > 2 || !digit(ssid[0]) || (ssid.size() == 2 && !digit(ssid[1])))
    return {call, {}};
  const int value = ssid.size() == 1 ? ssid[0] - '0' : (ssid[0] - '0') * 10 + (ssid[1] - '0');
  if (value > 15) return {call, {}};
  return {call.substr(0, dash), ssid};
}

// Empty when the text is no frequency or lies between the bands; "144.650" gives "2m".
std::string_view bandOf(std::string_view megahertz) {
  const std::optional<uint64_t> hz = hertzOf(withoutBlanks(megahertz));
  if (!hz) return {};
  for (const BandEdges& b : kBands)
    if (*hz >= b.low && *hz <= b.high) return b.name;
  return {};
}

std::string prepareAdif(const AdifOptions& options, const con::Platform& platform,
                        AdifSetting* setting) {
  setting->station = options.station;
  // A set SOURCE_DATE_EPOCH replaces the clock, so that repeated runs can give the same header; an
  // empty one counts as unset.
  const std::string epoch = platform.environment("SOURCE_DATE_EPOCH");
  if (epoch.empty()) {
    setting->created = static_cast<int64_t>(std::time(nullptr));
  } else {
    int64_t seconds = 0;
    for (const char c : epoch) {
      // The limit is tested before the multiplication, so seconds stays near 10 * 2^40 at most and
      // cannot overflow.
      if (c < '0' || c > '9' || seconds > (int64_t{1} << 40))
        return "SOURCE_DATE_EPOCH is no count of seconds: '" + epoch + "'";
      seconds = seconds * 10 + (c - '0');
    }
    setting->created = seconds;
  }
  // A named zone takes precedence over an offset. With neither, times is left as it was, and
  // writeAdif notes it if no conversion results.
  if (!options.timeZone.empty()) {
    if (!hostHasZones()) {
      return "--timezone needs a time zone database, which this system does not have; give "
             "the log's offset from UTC with --utc-offset, like +01:00";
    }
    std::string file;
    std::string problem = findZoneFile(platform, options.timeZone, &file);
    if (!problem.empty()) return problem;
    setting->times = TimeRule::zone(file);
  } else if (options.utcOffsetMinutes) {
    setting->times = TimeRule::fixedOffset(*options.utcOffsetMinutes);
  }
  return {};
}

std::string writeAdif(const Request& r, OpenedLog& log, const AdifSetting& setting, Output& out,
                      const std::function<void(std::string_view)>& note) {
  if (!setting.times.converts()) {
    note(
        "kvlog-report: the times are written as logged, not converted to UTC (give "
        "--timezone or --utc-offset)\n");
  }
  std::string created = dateText(floorDiv(setting.created, 86400)) + " " +
                        timeText(setting.created - floorDiv(setting.created, 86400) * 86400, true);
  const std::string version(con::programVersion());
  appendAdifHeader(
      out.buffer(),
      "Written by kvlog-report " + version + " from the log " + headerPath(log.hostPath),
      {{"ADIF_VER", "3.1.4"},
       {"PROGRAMID", "kvlog-report"},
       {"PROGRAMVERSION", version},
       {"CREATED_TIMESTAMP", std::move(created)}});

  Table t(out, Format::Adif, kFieldNames);
  std::vector<Value> values(kFields);
  uint32_t found = 0, leftOut = 0;
  int64_t totalMinutes = 0;
  const SearchRequest every{"*"};
  // Without a search of its own the request matches with "*". The callback reuses values for each
  // match, so a row has to be written before the next match arrives.
  std::string problem = searchMatches(log, r.search ? *r.search : every, found, totalMinutes,
                                      [&](const kvlog::search::Match& m, int16_t minutes) {
                                        if (entryRecord(m, minutes, setting, values)) {
                                          t.row(values);
                                        } else {
                                          ++leftOut;
                                        }
                                      });
  // A failed search returns here, so the count of entries left out is noted only after a complete
  // run.
  if (!problem.empty()) return problem;
  if (leftOut > 0) {
    note("kvlog-report: " + std::to_string(leftOut) + (leftOut == 1 ? " entry" : " entries") +
         " left out: no day of the calendar, no clock time, or a call that ADIF's text cannot "
         "carry\n");
  }
  return {};
}

}  // namespace report
