// The adif command: the entries of the log, or of a search, as an ADIF file for a logbook
// program, their times in UTC.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "report/command_line.h"
#include "report/formats.h"
#include "report/local_time.h"
#include "report/log.h"

namespace report {

// What the command line and the host give the file: the station, the time rule and the
// creation time.
struct AdifSetting {
  std::string station;
  TimeRule times;
  int64_t created = 0;  // seconds since 1970, UTC
};

// The setting from adif's options, SOURCE_DATE_EPOCH or the clock, and the host's zones; the
// problem with the command line, or empty.
std::string prepareAdif(const AdifOptions& options, const con::Platform& platform,
                        AdifSetting* setting);

// A call as CALL and the AX.25 SSID it ends in (PA9CI-11: PA9CI and 11); none where it ends in
// no "-" with one or two digits of 0 to 15.
struct SplitCall {
  std::string_view call, ssid;
};
SplitCall splitSsid(std::string_view call);

// ADIF 3.1.4's band of a frequency in MHz as logged (blanks trimmed), both edges inclusive;
// empty where no band holds it or it is no number.
std::string_view bandOf(std::string_view megahertz);

// The file: its header, and a record for each entry of the search (every entry without one).
// note takes the lines for standard error: that the times are as logged, and how many entries
// were left out. The problem, or empty.
std::string writeAdif(const Request& r, OpenedLog& log, const AdifSetting& setting, Output& out,
                      const std::function<void(std::string_view)>& note);

}  // namespace report
