// The log a report reads: found and opened as kvlog finds it, scanned into the tallies as
// kvlog loads it, and read again for each search. A regular file is read up to the size it
// had when it was opened; a stream (standard input, a FIFO) as far as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/platform.h"
#include "kvlog/kvlog.h"
#include "kvlog/search_rows.h"
#include "report/command_line.h"
#include "report/report.h"

namespace report {

// The log a run reads, open, and its size; its files are closed when it goes.
class OpenedLog {
 public:
  OpenedLog() = default;
  OpenedLog(const OpenedLog&) = delete;
  OpenedLog& operator=(const OpenedLog&) = delete;
  ~OpenedLog();

  con::FileSystem* fs = nullptr;
  std::string hostPath;               // what was opened, as given to the host
  std::string shownPath;              // the same as the user would type it ("-": standard input)
  con::FileHandle handle = -1;        // the scan's
  con::FileHandle searchHandle = -1;  // the same file again, for a search
  StreamRead stream;                  // standard input or a FIFO, read once
  bool keepForSearch = false;         // a stream's bytes are kept for the search
  std::string kept;
  uint64_t bytes = 0;  // the size at the open; a stream's bytes read
};

// Opens the log that --log names ("-" standard input), or LOG.KV where KVDIR points, read as
// kvlog reads it; with a search, the file a second time for it. The problem, or empty.
std::string openRequestedLog(const Request& r, const con::Platform& platform, const Streams& io,
                             OpenedLog* log);

// The scan of the whole log into the tallies, as kvlog loads it, and its close; the problem,
// or empty. A stream is read to its end.
std::string readTallies(OpenedLog& log, kvlog::LogTallies& tallies);

// The entries that the term matches, in the log's order, handed to row (when there is one);
// the totals of the search in found and totalMinutes. The problem, or empty.
std::string searchMatches(OpenedLog& log, const SearchRequest& search, uint32_t& found,
                          int64_t& totalMinutes,
                          const std::function<void(const kvlog::search::Match&, int16_t)>& row);

}  // namespace report
