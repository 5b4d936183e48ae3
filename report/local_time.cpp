/*
 * Turns the log's local seconds into UTC, either by subtracting a fixed offset or by asking the C
 * library for a zone's offset at a given moment. HostZone works through the process-wide TZ
 * variable, so it affects other local time calls while it lives, and nested zones must end in
 * reverse order to restore the right value. Where the host has no zones, its offset is 0.
 */
#include "report/local_time.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>

#include "console/files.h"
#include "report/calendar.h"

namespace report {

#if defined(_WIN32)

HostZone::HostZone(const std::string&) {}
HostZone::~HostZone() = default;
int64_t HostZone::offsetAt(int64_t) const {
  return 0;
}
bool hostHasZones() {
  return false;
}

#else

HostZone::HostZone(const std::string& file) {
  // Copied before setenv, which may invalidate the pointer; an unset TZ stays apart from an empty
  // one, so that the destructor can put back either.
  if (const char* tz = std::getenv("TZ")) previous_ = tz;
  // The colon form names the file itself, so that it is the one found.
  setenv("TZ", (":" + file).c_str(), 1);
  // localtime_r need not look at TZ itself, so the change is made known here.
  tzset();
}

HostZone::~HostZone() {
  if (previous_) {
    setenv("TZ", previous_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Reads the local calendar time as if it were UTC and subtracts the true UTC: one hour east,
// second 0 shows as 01:00 on 1970-01-01, which gives 3600.
int64_t HostZone::offsetAt(int64_t utcSeconds) const {
  const auto t = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t days = daysFromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
  return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - utcSeconds;
}

bool hostHasZones() {
  return true;
}

#endif

std::string findZoneFile(const con::Platform& platform, std::string_view zone, std::string* file) {
  const std::string name(zone);
  const std::string unknown = "unknown time zone '" + name + "'";
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return unknown;
  std::string directory = platform.environment("TZDIR");
  if (directory.empty()) directory = "/usr/share/zoneinfo";
  *file = directory + "/" + name;
  // A name the database lacks would be read as UTC without a word: the file must be a zone's.
  con::FileSystem& fs = *platform.files;
  con::FileHandle handle = -1;
  if (fs.openRead(*file, &handle) != 0) return unknown + " (no " + *file + ")";
  std::array<char, 4> magic{};
  std::size_t got = 0;
  const int error = fs.read(handle, magic.data(), magic.size(), &got);
  fs.close(handle);
  // A file shorter than the four bytes is refused like one with other contents.
  if (error != 0 || got != magic.size() || std::string_view(magic.data(), 4) != "TZif")
    return unknown + " (" + *file + " is no zone file)";
  return {};
}

// "-05:30" gives -330; "+14:00" gives 840, and "+14:01" is refused.
std::optional<int> parseUtcOffset(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  // The length is tested first, since the digit checks index the text without a bound.
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !digit(1) ||
      !digit(2) || !digit(4) || !digit(5))
    return {};
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (minutes > 59 || hours * 60 + minutes > 14 * 60) return {};
  return (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

int64_t utcOfLocal(int64_t localSeconds, const std::function<int64_t(int64_t)>& offsetAt) {
  // Zones change their offset at most once in two days: the offsets a day before and a day
  // after are the only readings a local time can have.
  const int64_t before = offsetAt(localSeconds - 86400), after = offsetAt(localSeconds + 86400);
  std::optional<int64_t> utc;
  for (const int64_t offset : {before, after}) {
    const int64_t t = localSeconds - offset;
    // An offset counts only if it holds at the moment it yields. With clocks going from +2 to +1
    // hours at 01:00 UTC, local 02:30 fits both 00:30 and 01:30, and the earlier is taken.
    if (offsetAt(t) == offset) utc = utc ? std::min(*utc, t) : t;
  }
  // With clocks going from +1 to +2 hours at 01:00 UTC, local 02:30 fits neither offset, and the
  // one before gives 01:30 UTC.
  return utc ? *utc : localSeconds - before;
}

TimeRule TimeRule::fixedOffset(int minutesEast) {
  TimeRule rule;
  rule.converts_ = true;
  rule.offsetSeconds_ = int64_t{minutesEast} * 60;
  return rule;
}

TimeRule TimeRule::zone(const std::string& file) {
  TimeRule rule;
  rule.converts_ = true;
  rule.zone_ = std::make_unique<HostZone>(file);
  return rule;
}

int64_t TimeRule::utcOf(int64_t localSeconds) const {
  // A default rule has offset 0 and so returns the time unchanged.
  if (!zone_) return localSeconds - offsetSeconds_;
  return utcOfLocal(localSeconds, [&](int64_t t) { return zone_->offsetAt(t); });
}

}  // namespace report
