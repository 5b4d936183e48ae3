#include "report/log.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "console/files.h"
#include "console/process.h"
#include "kvlog/kvlog.h"
#include "kvlog/paths.h"
#include "kvlog/scan.h"
#include "report/text.h"

namespace report {

namespace {

std::string errorText(int error) {
  // openHostLog's word for a device.
  return error == EINVAL ? "not a regular file" : con::errorText(error);
}

// A path as the user types it on this system: Windows' separator is the backslash.
std::string shownPath(std::string path, const con::PathRules& rules) {
  if (rules.windows) std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The host path that a DOS-style path names, each name as given (kvlog finds it in any case):
// the path tried when none is found.
std::string hostFormOf(std::string_view path, const con::PathRules& rules) {
  std::string host = con::takeRoot(path, rules);
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t end = std::min(path.find_first_of("\\/", pos), path.size());
    if (end > pos) host = con::joinPath(host, path.substr(pos, end - pos), rules);
    pos = end + 1;
  }
  return host;
}

// One pass over the log's bytes, through the file interface that the line reader takes: a
// regular file up to its size at the open, a stream as far as it goes (kept for a later pass
// when asked), or the bytes kept from an earlier pass. Nothing else is offered.
class LogPass final : public con::FileSystem {
 public:
  static constexpr con::FileHandle kHandle = 0;

  LogPass(StreamRead source, std::optional<uint64_t> size, std::string* keep)
      : source_(std::move(source)), size_(size), keep_(keep) {}

  int read(con::FileHandle, void* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (size_) {
      if (read_ >= *size_) return 0;
      size = static_cast<std::size_t>(std::min<uint64_t>(size, *size_ - read_));
    }
    if (int error = source_(buffer, size, got)) return error;
    if (*got == 0 && size_) {
      endedEarly_ = true;
      return EIO;  // the log ends before its size: a lost part, not its end
    }
    read_ += *got;
    if (keep_) keep_->append(static_cast<const char*>(buffer), *got);
    return 0;
  }
  // What a stream holds behind where the pass stopped: read and counted, not kept.
  int drain() {
    keep_ = nullptr;
    std::string buffer(1 << 16, '\0');
    for (std::size_t got = 1; got != 0;)
      if (int error = read(kHandle, buffer.data(), buffer.size(), &got)) return error;
    return 0;
  }
  uint64_t bytesRead() const { return read_; }
  // The problem of a read that failed with error, for the log shown as path.
  std::string readProblem(int error, const std::string& path) const {
    if (endedEarly_) {
      return path + " became shorter while it was read: it ended at byte " + std::to_string(read_) +
             " of the " + std::to_string(*size_) + " it had when it was opened";
    }
    return "cannot read " + path + ": " + errorText(error);
  }

  int openRead(const std::string&, con::FileHandle*) override { return EBADF; }
  int openWrite(const std::string&, con::FileHandle*) override { return EBADF; }
  int openWaiting(const std::string&, bool, con::FileHandle*) override { return EBADF; }
  int create(const std::string&, uint32_t, bool, con::FileHandle*) override { return EBADF; }
  int createUnnamed(const std::string&, uint32_t, con::FileHandle*) override { return EBADF; }
  int link(con::FileHandle, const std::string&) override { return EBADF; }
  int info(const std::string&, bool, con::FileInfo*) override { return EBADF; }
  int infoOf(con::FileHandle, con::FileInfo*) override { return EBADF; }
  int write(con::FileHandle, const void*, std::size_t, std::size_t*) override { return EBADF; }
  int sync(con::FileHandle) override { return EBADF; }
  int setOwnerAndMode(con::FileHandle, uint32_t, uint32_t, uint32_t) override { return EBADF; }
  int close(con::FileHandle) override { return 0; }
  int remove(const std::string&) override { return EBADF; }
  int rename(const std::string&, const std::string&) override { return EBADF; }
  int listDirectory(const std::string&, std::vector<std::string>*) override { return EBADF; }
  int readLink(const std::string&, std::string*) override { return EBADF; }
  bool directoryWritable(const std::string&) override { return false; }
  void removeOnCrash(const std::string&) override {}

 private:
  StreamRead source_;
  std::optional<uint64_t> size_;  // none for a stream
  std::string* keep_;
  uint64_t read_ = 0;
  bool endedEarly_ = false;
};

StreamRead fileRead(con::FileSystem& fs, con::FileHandle file) {
  return [&fs, file](void* buffer, std::size_t size, std::size_t* got) {
    return fs.read(file, buffer, size, got);
  };
}

void closeHandle(con::FileSystem* fs, con::FileHandle& handle) {
  if (handle >= 0) fs->close(handle);
  handle = -1;
}

// Opens a FIFO as a stream: it waits, as a plain open does, for its writer.
int openFifo(con::FileSystem& fs, const std::string& path, con::FileHandle* handle) {
  con::FileHandle file = -1;
  if (int error = fs.openWaiting(path, false, &file)) return error;
  con::FileInfo info;
  if (fs.infoOf(file, &info) != 0 || info.type != con::FileType::Fifo) {
    fs.close(file);
    return EINVAL;
  }
  *handle = file;
  return 0;
}

// The regular file at the log's host path opened again for a search: the same file, or the
// problem.
std::string openForSearch(OpenedLog& log) {
  con::FileSystem& fs = *log.fs;
  con::FileInfo first, again;
  int error = kvlog::openHostLog(fs, log.hostPath, &log.searchHandle);
  if (error == 0) error = fs.infoOf(log.handle, &first);
  if (error == 0) error = fs.infoOf(log.searchHandle, &again);
  if (error != 0) return "cannot open " + log.shownPath + ": " + errorText(error);
  if (first.device != again.device || first.inode != again.inode)
    return log.shownPath + " was replaced while it was opened";
  return {};
}

// The log as a message names it.
std::string messageName(const OpenedLog& log) {
  return log.shownPath == "-" ? "the standard input" : log.shownPath;
}

}  // namespace

OpenedLog::~OpenedLog() {
  closeHandle(fs, handle);
  closeHandle(fs, searchHandle);
}

std::string openRequestedLog(const Request& r, const con::Platform& platform, const Streams& io,
                             OpenedLog* log) {
  log->fs = platform.files;
  con::FileSystem& fs = *platform.files;
  const con::PathRules rules = fs.pathRules();
  // A search, and the ADIF file of every entry or of a search, read the entries a second time.
  log->keepForSearch = r.search.has_value() || r.command == Command::Adif;
  if (r.logFile && *r.logFile == "-") {
    log->hostPath = log->shownPath = "-";
    log->stream = io.in ? io.in : [](void*, std::size_t, std::size_t* got) {
      *got = 0;
      return 0;
    };
    return {};
  }
  if (r.logFile) {
    log->hostPath = log->shownPath = *r.logFile;
    con::FileInfo info;
    if (fs.info(log->hostPath, true, &info) == 0 && info.type == con::FileType::Fifo) {
      if (int error = openFifo(fs, log->hostPath, &log->handle))
        return "cannot open " + log->shownPath + ": " + errorText(error);
      log->stream = fileRead(fs, log->handle);
      return {};
    }
  } else {
    const std::string value = platform.environment("KVDIR");
    const std::string kvdir = kvlog::kvdirOf(value);
    if (kvdir.empty()) return "no path to the KVDIR is assigned; name a log with --log FILE";
    std::string path = kvlog::defaultLogPathFor(kvdir);
    kvlog::upcaseText(path);
    if (int error = kvlog::resolveLogPath(fs, path, &log->hostPath)) {
      const std::string tried = shownPath(hostFormOf(value + "/LOG.KV", rules), rules);
      return "cannot find " + tried + " (from KVDIR): " + errorText(error);
    }
    log->shownPath = shownPath(log->hostPath, rules);
  }
  if (int error = kvlog::openHostLog(fs, log->hostPath, &log->handle))
    return "cannot open " + log->shownPath + ": " + errorText(error);
  con::FileInfo info;
  if (int error = fs.infoOf(log->handle, &info))
    return "cannot open " + log->shownPath + ": " + errorText(error);
  log->bytes = info.size;
  if (log->keepForSearch) return openForSearch(*log);
  return {};
}

std::string readTallies(OpenedLog& log, kvlog::LogTallies& tallies) {
  const std::string shown = messageName(log);
  LogPass pass(log.stream ? log.stream : fileRead(*log.fs, log.handle),
               log.stream ? std::nullopt : std::optional<uint64_t>(log.bytes),
               log.stream && log.keepForSearch ? &log.kept : nullptr);
  const kvlog::ScanOutcome outcome = kvlog::scanLines(pass, LogPass::kHandle, tallies, nullptr);
  if (outcome.rejected) {
    return shown + ": this does not look like a valid logfile (the seventh suspect line is line " +
           std::to_string(tallies.TotalLines) + ")";
  }
  int error = outcome.readError;
  if (error == 0 && log.stream) error = pass.drain();
  if (error != 0) return pass.readProblem(error, shown);
  if (log.stream) log.bytes = pass.bytesRead();
  closeHandle(log.fs, log.handle);
  return {};
}

std::string searchMatches(OpenedLog& log, const SearchRequest& search, uint32_t& found,
                          int64_t& totalMinutes,
                          const std::function<void(const kvlog::search::Match&, int16_t)>& row) {
  const std::string shown = messageName(log);
  std::size_t at = 0;
  const StreamRead keptBytes = [&](void* buffer, std::size_t size, std::size_t* got) {
    *got = std::min(size, log.kept.size() - at);
    log.kept.copy(static_cast<char*>(buffer), *got, at);
    at += *got;
    return 0;
  };
  LogPass pass(log.stream ? keptBytes : fileRead(*log.fs, log.searchHandle),
               log.stream ? std::nullopt : std::optional<uint64_t>(log.bytes), nullptr);
  // A frequency shorter than its field is the field without the blanks around it; any other
  // term is compared as kvlog compares it.
  const std::string_view term = search.trimmedFrequency ? std::string_view("*") : search.term;
  uint32_t entries = 0;
  const int error = kvlog::search::searchEntries(
      pass, LogPass::kHandle, term, entries, [&](const kvlog::search::Match& m) {
        if (search.trimmedFrequency &&
            withoutBlanks(kvlog::search::piece(m.line, 43, 7)) != search.term)
          return true;
        ++found;
        const int16_t minutes = kvlog::search::connectedMinutes(m.line);
        totalMinutes += minutes;
        if (row) row(m, minutes);
        return true;
      });
  closeHandle(log.fs, log.searchHandle);
  if (error != 0) return pass.readProblem(error, shown);
  return {};
}

}  // namespace report
