// The scan of a log apart from its screen: lines read, suspect lines counted, entries tallied.
#pragma once

#include <functional>

#include "console/files.h"
#include "kvlog/kvlog.h"

namespace kvlog {

// How a scan ended.
struct ScanOutcome {
  bool rejected = false;  // stopped at the seventh suspect line
  int readError = 0;      // the read failure that ended the log early, or 0
};

// Reads the open log from where it stands into tallies: sets SuspectLines to 0, then for each
// line counts TotalLines and ProgressCount, calls progressMark when ProgressCount reaches 30
// (and sets it to 0), and tallies the entry's call, date and frequency. Stops after the
// seventh suspect line. The caller closes the log.
ScanOutcome scanLines(con::FileSystem& fs, con::FileHandle file, LogTallies& tallies,
                      const std::function<void()>& progressMark);

}  // namespace kvlog
