#include "report/log.h"

#include <cerrno>

#include "console/files.h"
#include "console/process.h"
#include "kvlog/kvlog.h"
#include "kvlog/paths.h"
#include "kvlog/scan.h"

namespace report {

namespace {

std::string errorText(int error) {
  // openHostLog's word for a FIFO or a device.
  return error == EINVAL ? "not a regular file" : con::errorText(error);
}

}  // namespace

std::string openRequestedLog(const Request& r, const con::Platform& platform, OpenedLog* log) {
  log->fs = platform.files;
  con::FileSystem& fs = *platform.files;
  if (r.logFile) {
    log->hostPath = *r.logFile;
  } else {
    const std::string kvdir = kvlog::kvdirOf(platform.environment("KVDIR"));
    if (kvdir.empty()) return "no path to the KVDIR is assigned; name a log with --log FILE";
    std::string path = kvlog::defaultLogPathFor(kvdir);
    kvlog::upcaseText(path);
    if (int error = kvlog::resolveLogPath(fs, path, &log->hostPath))
      return "cannot find " + path + " (from KVDIR): " + errorText(error);
  }
  if (int error = kvlog::openHostLog(fs, log->hostPath, &log->handle))
    return "cannot open " + log->hostPath + ": " + errorText(error);
  con::FileInfo info;
  if (int error = fs.infoOf(log->handle, &info)) {
    fs.close(log->handle);
    return "cannot open " + log->hostPath + ": " + errorText(error);
  }
  log->bytes = info.size;
  return {};
}

std::string readTallies(OpenedLog& log, kvlog::LogTallies& tallies) {
  con::FileSystem& fs = *log.fs;
  const kvlog::ScanOutcome outcome = kvlog::scanLines(fs, log.handle, tallies, nullptr);
  fs.close(log.handle);
  log.handle = -1;
  if (outcome.rejected) {
    return log.hostPath +
           ": this does not look like a valid logfile (the seventh suspect line is line " +
           std::to_string(tallies.TotalLines) + ")";
  }
  if (outcome.readError != 0)
    return "cannot read " + log.hostPath + ": " + errorText(outcome.readError);
  return {};
}

std::string searchMatches(const OpenedLog& log, const SearchRequest& search, uint32_t& found,
                          int64_t& totalMinutes,
                          const std::function<void(const kvlog::search::Match&, int16_t)>& row) {
  con::FileSystem& fs = *log.fs;
  con::FileHandle handle = -1;
  if (int error = kvlog::openHostLog(fs, log.hostPath, &handle))
    return "cannot open " + log.hostPath + ": " + errorText(error);
  const int error = kvlog::search::searchEntries(
      fs, handle, search.term, found, [&](const kvlog::search::Match& m) {
        const int16_t minutes = kvlog::search::connectedMinutes(m.line);
        totalMinutes += minutes;
        if (row) row(m, minutes);
        return true;
      });
  fs.close(handle);
  if (error != 0) return "cannot read " + log.hostPath + ": " + errorText(error);
  return {};
}

}  // namespace report
