// The logging computer's clock, which kept local time, read as UTC: as logged, by a fixed
// offset, or by a zone of the host's time zone database on each day.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"

namespace report {

// A zone of the host's database made the process's local zone (TZ) while it lives; the TZ
// before it comes back at its end.
class HostZone {
 public:
  explicit HostZone(const std::string& file);
  ~HostZone();
  HostZone(const HostZone&) = delete;
  HostZone& operator=(const HostZone&) = delete;
  // The zone's offset from UTC in seconds at a UTC time.
  int64_t offsetAt(int64_t utcSeconds) const;

 private:
  std::optional<std::string> previous_;
};

// Whether this host has a time zone database (Windows' C runtime knows only POSIX TZ strings).
bool hostHasZones();

// The file of a zone of the host's database ($TZDIR, else /usr/share/zoneinfo); the problem,
// or empty.
std::string findZoneFile(const con::Platform& platform, std::string_view zone, std::string* file);

// ±HH:MM (up to 14:00 either way) as minutes east of UTC; none where it is no such offset.
std::optional<int> parseUtcOffset(std::string_view text);

// The UTC time of a local time (seconds since 1970 as if local time were UTC), by the zone's
// offsets: an hour the clock passed twice gives its first reading, a time the clock skipped
// is read by the offset before the change.
int64_t utcOfLocal(int64_t localSeconds, const std::function<int64_t(int64_t)>& offsetAt);

// How the log's times become UTC.
class TimeRule {
 public:
  TimeRule() = default;  // as logged
  static TimeRule fixedOffset(int minutesEast);
  static TimeRule zone(const std::string& file);
  bool converts() const { return converts_; }
  int64_t utcOf(int64_t localSeconds) const;

 private:
  bool converts_ = false;
  int64_t offsetSeconds_ = 0;
  std::unique_ptr<HostZone> zone_;
};

}  // namespace report
