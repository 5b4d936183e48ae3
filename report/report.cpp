// The report's command line, its log (found as kvlog finds it), and its tables.
#include "report/report.h"

#include <array>
#include <cerrno>
#include <optional>

#include "console/cp437.h"
#include "console/files.h"
#include "console/process.h"
#include "console/runtime.h"
#include "kvlog/kvlog.h"
#include "kvlog/listing_figures.h"
#include "kvlog/paths.h"
#include "kvlog/scan.h"
#include "kvlog/search_rows.h"
#include "kvlog/tally.h"
#include "report/text.h"

#ifndef KV_VERSION
#define KV_VERSION "unknown"
#endif

namespace report {

namespace {

using con::kExitError;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: kvlog-report [--log FILE] [--json] COMMAND\n"
    "Writes the counts and the search rows of a KV connection log as data for scripts:\n"
    "tab-separated values with a header row, or JSON Lines.\n"
    "\n"
    "Commands:\n"
    "  calls                  each callsign and its connections, in the order of the log\n"
    "  sorted                 the same in kvlog's sort order\n"
    "  dates                  each date as logged, as ISO 8601, and its connections\n"
    "  frequencies            each frequency, its connections and its share in percent\n"
    "  search call PREFIX     the entries of the callsigns that begin with PREFIX\n"
    "  search freq FREQUENCY  the entries on a frequency, given like 144.650\n"
    "  search date DAY.MONTH  the entries of a day, given like 14.02\n"
    "  search all             every entry\n"
    "  summary [SEARCH]       the totals of the log; after a search as above (without the\n"
    "                         word search) also the entries found and their average minutes\n"
    "\n"
    "Options:\n"
    "  --log FILE  read FILE instead of LOG.KV in the directory that KVDIR names\n"
    "  --json      write JSON Lines instead of tab-separated values\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the log cannot be read or is no log, 2 for a wrong\n"
    "command line.\n";

enum class Command { Calls, Sorted, Dates, Frequencies, Search, Summary };

// The search of `search` and of `summary` with a term: item 7's call, frequency or date.
struct SearchRequest {
  std::string term;  // as the search compares it: a call upper-cased, "*" for all
};

struct Request {
  Command command = Command::Summary;
  bool json = false;
  std::optional<std::string> logFile;
  std::optional<SearchRequest> search;
};

// What the command line asks for, or the line that says what is wrong with it.
struct Parsed {
  enum class Kind { Run, Help, Version, Usage } kind = Kind::Run;
  Request request;
  std::string problem;
};

Parsed usageProblem(std::string problem) {
  Parsed p;
  p.kind = Parsed::Kind::Usage;
  p.problem = std::move(problem);
  return p;
}

// The search item and term from operands[at...]; the problem, or empty when they fit.
std::string parseSearch(const std::vector<std::string>& operands, std::size_t at,
                        const std::string& command, SearchRequest* search) {
  if (at == operands.size()) return command + " needs call, freq or date and a TERM, or all";
  const std::string& item = operands[at];
  std::size_t used = 1;
  if (item == "all") {
    search->term = "*";
  } else if (item == "call" || item == "freq" || item == "date") {
    if (at + 1 == operands.size()) return command + " " + item + " needs a TERM";
    // Typed at kvlog's prompt the term is PC codes; from a UTF-8 command line it is decoded.
    search->term = con::screenCodes(operands[at + 1], con::Lacking::KeepBytes);
    used = 2;
    if (search->term.empty()) return "the TERM of " + command + " " + item + " is empty";
    if (item == "call") {
      kvlog::upcaseText(search->term);
    } else if (item == "freq" && !kvlog::search::frequencyTermAccepted(search->term)) {
      return "a frequency has 7 characters, like 144.650: '" + search->term + "'";
    } else if (item == "date" && !kvlog::search::dateTermAccepted(search->term)) {
      return "a date is a day and a month, like 14.02: '" + search->term + "'";
    }
  } else {
    return command + " searches call, freq, date or all, not '" + item + "'";
  }
  if (at + used < operands.size()) return "unexpected argument '" + operands[at + used] + "'";
  return {};
}

Parsed parseArguments(const std::vector<std::string>& args) {
  Parsed parsed;
  Request& r = parsed.request;
  std::vector<std::string> operands;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help") {
      parsed.kind = Parsed::Kind::Help;
      return parsed;
    } else if (a == "--version") {
      parsed.kind = Parsed::Kind::Version;
      return parsed;
    } else if (a == "--json") {
      r.json = true;
    } else if (a == "--log") {
      if (i + 1 == args.size()) return usageProblem("option '--log' needs a FILE");
      r.logFile = args[++i];
    } else if (a.starts_with("--log=")) {
      r.logFile = a.substr(6);
    } else {
      return usageProblem("unrecognized option '" + a + "'");
    }
  }
  if (r.logFile && r.logFile->empty()) return usageProblem("the FILE of '--log' is empty");
  if (operands.empty()) return usageProblem("missing command");

  const std::string& command = operands[0];
  static const struct {
    const char* name;
    Command command;
  } kTables[] = {
      {"calls", Command::Calls},
      {"sorted", Command::Sorted},
      {"dates", Command::Dates},
      {"frequencies", Command::Frequencies},
  };
  for (const auto& t : kTables) {
    if (command != t.name) continue;
    if (operands.size() > 1) return usageProblem("unexpected argument '" + operands[1] + "'");
    r.command = t.command;
    return parsed;
  }
  if (command == "search" || (command == "summary" && operands.size() > 1)) {
    r.command = command == "search" ? Command::Search : Command::Summary;
    SearchRequest search;
    std::string problem = parseSearch(operands, 1, command, &search);
    if (!problem.empty()) return usageProblem(std::move(problem));
    r.search = std::move(search);
    return parsed;
  }
  if (command == "summary") return parsed;
  return usageProblem("unknown command '" + command + "'");
}

// Standard output, in blocks; the first failed write is kept and nothing more is written.
class Output {
 public:
  explicit Output(const Streams& io) : io_(io) {}
  std::string& buffer() { return buffer_; }
  void rowDone() {
    if (buffer_.size() >= kBlock) flush();
  }
  // 0 or the errno of the first failed write.
  int finish() {
    flush();
    return error_;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = io_.out(buffer_);
    buffer_.clear();
  }
  const Streams& io_;
  std::string buffer_;
  int error_ = 0;
};

// One value of a row: text, or a number (a JSON number; null when absent).
struct Value {
  std::string text;
  bool number = false;
};

Value text(std::string t) {
  return {std::move(t), false};
}
Value number(int64_t n) {
  return {std::to_string(n), true};
}

// A table: a header row and tab-separated rows, or one JSON object a row.
class Table {
 public:
  Table(Output& out, bool json, std::vector<std::string_view> names)
      : out_(out), json_(json), names_(std::move(names)) {
    if (json_) return;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (i > 0) out_.buffer().push_back('\t');
      out_.buffer().append(names_[i]);
    }
    out_.buffer().push_back('\n');
  }

  void row(const std::vector<Value>& values) {
    std::string& b = out_.buffer();
    if (json_) {
      b.push_back('{');
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) b.push_back(',');
        appendJsonString(b, names_[i]);
        b.push_back(':');
        appendValue(b, values[i]);
      }
      b.append("}\n");
    } else {
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) b.push_back('\t');
        b.append(values[i].text);
      }
      b.push_back('\n');
    }
    out_.rowDone();
  }

  // All rows as one JSON object instead of one a row (the summary's --json form).
  static void object(Output& out, const std::vector<std::pair<std::string_view, Value>>& rows) {
    std::string& b = out.buffer();
    b.push_back('{');
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) b.push_back(',');
      appendJsonString(b, rows[i].first);
      b.push_back(':');
      appendValue(b, rows[i].second);
    }
    b.append("}\n");
  }

 private:
  static void appendValue(std::string& b, const Value& v) {
    if (!v.number) {
      appendJsonString(b, v.text);
    } else {
      b.append(v.text.empty() ? "null" : v.text);
    }
  }
  Output& out_;
  bool json_;
  std::vector<std::string_view> names_;
};

// The date of a row in ISO 8601, from the pieces the search reads it from; empty where they
// are no date.
std::string isoDate(const kvlog::search::RowPieces& p) {
  const auto digits = [](std::string_view s) {
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  const std::string_view dm = p.dayMonth;
  if (dm.size() != 5 || dm[2] != '.' || p.year.size() != 2) return {};
  const std::string_view day = dm.substr(0, 2), month = dm.substr(3, 2);
  if (!digits(day) || !digits(month) || !digits(p.year)) return {};
  if (month < "01" || month > "12" || day < "01" || day > "31") return {};
  std::string iso(p.century);
  iso.append(p.year).append("-").append(month).append("-").append(day);
  return iso;
}

// The log a run reads: its host path, open, and its size.
struct OpenedLog {
  con::FileSystem* fs = nullptr;
  std::string hostPath;
  con::FileHandle handle = -1;
  uint64_t bytes = 0;
};

std::string errorText(int error) {
  // openHostLog's word for a FIFO or a device.
  return error == EINVAL ? "not a regular file" : con::errorText(error);
}

// Opens the log that --log names, or LOG.KV where KVDIR points, read as kvlog reads it; the
// problem, or empty.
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

// The report's own tallies, which the scan fills.
kvlog::LogTallies logTallies;

// The scan of the whole log into the tallies, as kvlog loads it; the problem, or empty.
std::string readTallies(OpenedLog& log) {
  con::FileSystem& fs = *log.fs;
  logTallies = kvlog::LogTallies{};
  const kvlog::ScanOutcome outcome = kvlog::scanLines(fs, log.handle, logTallies, nullptr);
  fs.close(log.handle);
  log.handle = -1;
  if (outcome.rejected) {
    return log.hostPath +
           ": this does not look like a valid logfile (the seventh suspect line is line " +
           std::to_string(logTallies.TotalLines) + ")";
  }
  if (outcome.readError != 0)
    return "cannot read " + log.hostPath + ": " + errorText(outcome.readError);
  return {};
}

// The entries that the term matches, in the log's order, handed to row; the totals of the
// search in found and totalMinutes. The problem, or empty.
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

void writeCalls(Output& out, bool json, const std::vector<kvlog::TallySlot>& table) {
  Table t(out, json, {"call", "count"});
  for (const kvlog::TallySlot& slot : table) t.row({text(logText(slot.name)), number(slot.count)});
}

void writeDates(Output& out, bool json) {
  Table t(out, json, {"logged", "date", "count"});
  for (const kvlog::TallySlot& slot : logTallies.DateTally.slots) {
    std::array<char, 5> buffer;
    const std::string_view dm = kvlog::search::dayMonth(slot.name, buffer);
    t.row({text(logText(slot.name)), text(isoDate(kvlog::search::rowPieces(slot.name, dm))),
           number(slot.count)});
  }
}

void writeFrequencies(Output& out, bool json) {
  Table t(out, json, {"frequency", "count", "share"});
  const uint32_t connections = kvlog::connectionCount(logTallies.TotalLines);
  for (const kvlog::TallySlot& slot : logTallies.FrequencyTally.slots) {
    t.row({text(logText(slot.name)), number(slot.count),
           text(logText(kvlog::formatShare(slot.count, connections)))});
  }
}

std::string writeSearch(Output& out, bool json, const OpenedLog& log, const SearchRequest& search) {
  Table t(out, json, {"date", "start", "end", "frequency", "call", "minutes", "direction"});
  uint32_t found = 0;
  int64_t totalMinutes = 0;
  return searchMatches(
      log, search, found, totalMinutes, [&](const kvlog::search::Match& m, int16_t minutes) {
        const kvlog::search::RowPieces p = kvlog::search::rowPieces(m.line, m.dayMonth);
        t.row({text(isoDate(p)), text(logText(p.start)), text(logText(p.end)),
               text(logText(p.frequency)), text(logText(p.call)), number(minutes),
               text(logText(kvlog::search::directionWord(m.line)))});
      });
}

std::string writeSummary(Output& out, bool json, const OpenedLog& log,
                         const std::optional<SearchRequest>& search) {
  const kvlog::LogTallies& kv = logTallies;
  const uint32_t connections = kvlog::connectionCount(kv.TotalLines);
  const auto days = static_cast<uint32_t>(kv.DateTally.slots.size());
  std::vector<std::pair<std::string_view, Value>> rows = {
      {"path", text(hostText(log.hostPath, json))},
      {"bytes", number(static_cast<int64_t>(log.bytes))},
      {"lines", number(kv.TotalLines)},
      {"connections", number(connections)},
      {"days", number(days)},
      {"calls", number(static_cast<int64_t>(kv.CallTally.slots.size()))},
      {"frequencies", number(static_cast<int64_t>(kv.FrequencyTally.slots.size()))},
      // The dates box gives no average over no days.
      {"per_day", days == 0 ? Value{"", true} : number(kvlog::averagePerDay(connections, days))},
  };
  if (search) {
    uint32_t found = 0;
    int64_t totalMinutes = 0;
    std::string problem = searchMatches(log, *search, found, totalMinutes, nullptr);
    if (!problem.empty()) return problem;
    rows.push_back({"term", text(pcText(search->term))});
    rows.push_back({"found", number(found)});
    rows.push_back(
        {"average_minutes", {logText(kvlog::search::averageText(totalMinutes, found)), true}});
  }
  if (json) {
    Table::object(out, rows);
    return {};
  }
  Table t(out, false, {"name", "value"});
  for (const auto& [name, value] : rows) t.row({text(std::string(name)), value});
  return {};
}

}  // namespace

int reportMain(const std::vector<std::string>& args, const Streams& io,
               const con::Platform& platform) {
  const auto fail = [&](int code, const std::string& problem) {
    io.err("kvlog-report: " + problem +
           (code == kExitUsage ? " (see kvlog-report --help)\n" : "\n"));
    return code;
  };
  const Parsed parsed = parseArguments(args);
  switch (parsed.kind) {
    case Parsed::Kind::Usage:
      return fail(kExitUsage, parsed.problem);
    case Parsed::Kind::Help:
      return io.out(kUsage) == 0 ? kExitOk : kExitError;
    case Parsed::Kind::Version:
      return io.out("kvlog-report " KV_VERSION "\n") == 0 ? kExitOk : kExitError;
    case Parsed::Kind::Run:
      break;
  }
  const Request& r = parsed.request;

  OpenedLog log;
  std::string problem = openRequestedLog(r, platform, &log);
  if (problem.empty()) problem = readTallies(log);
  if (!problem.empty()) return fail(kExitError, problem);

  Output out(io);
  switch (r.command) {
    case Command::Calls:
      writeCalls(out, r.json, logTallies.CallTally.slots);
      break;
    case Command::Sorted:
      kvlog::prepareSortedCalls(logTallies);
      writeCalls(out, r.json, logTallies.SortedCallTally);
      break;
    case Command::Dates:
      writeDates(out, r.json);
      break;
    case Command::Frequencies:
      writeFrequencies(out, r.json);
      break;
    case Command::Search:
      problem = writeSearch(out, r.json, log, *r.search);
      break;
    case Command::Summary:
      problem = writeSummary(out, r.json, log, r.search);
      break;
  }
  if (!problem.empty()) {
    // The rows written so far stay; the line says that the log did not end as a log ends.
    out.finish();
    return fail(kExitError, problem);
  }
  if (int error = out.finish())
    return fail(kExitError, std::string("cannot write the output: ") + con::errorText(error));
  return kExitOk;
}

}  // namespace report
