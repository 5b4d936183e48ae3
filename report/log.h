// The log a report reads: found and opened as kvlog finds it, scanned into the tallies as
// kvlog loads it, and read again for each search.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/platform.h"
#include "kvlog/kvlog.h"
#include "kvlog/search_rows.h"
#include "report/command_line.h"

namespace report {

// The log a run reads: its host path, open, and its size.
struct OpenedLog {
  con::FileSystem* fs = nullptr;
  std::string hostPath;
  con::FileHandle handle = -1;
  uint64_t bytes = 0;
};

// Opens the log that --log names, or LOG.KV where KVDIR points, read as kvlog reads it; the
// problem, or empty.
std::string openRequestedLog(const Request& r, const con::Platform& platform, OpenedLog* log);

// The scan of the whole log into the tallies, as kvlog loads it, and its close; the problem,
// or empty.
std::string readTallies(OpenedLog& log, kvlog::LogTallies& tallies);

// The entries that the term matches, in the log's order, handed to row (when there is one);
// the totals of the search in found and totalMinutes. The problem, or empty.
std::string searchMatches(const OpenedLog& log, const SearchRequest& search, uint32_t& found,
                          int64_t& totalMinutes,
                          const std::function<void(const kvlog::search::Match&, int16_t)>& row);

}  // namespace report
