#include "report/command_line.h"

#include "console/cp437.h"
#include "kvlog/paths.h"
#include "kvlog/search_rows.h"
#include "report/text.h"

namespace report {

const std::string_view kUsage =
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
    "  --log FILE  read FILE instead of LOG.KV in the directory that KVDIR names; - reads\n"
    "              standard input\n"
    "  --json      write JSON Lines instead of tab-separated values\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the log cannot be read or is no log, 2 for a wrong\n"
    "command line.\n";

namespace {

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
    search->term.assign(1, '*');  // gcc 12 warns on = "*" here (-Wrestrict, a false alarm)
  } else if (item == "call" || item == "freq" || item == "date") {
    if (at + 1 == operands.size()) return command + " " + item + " needs a TERM";
    // Typed at kvlog's prompt the term is PC codes; from a UTF-8 command line it is decoded.
    search->term = con::screenCodes(operands[at + 1], con::Lacking::KeepBytes);
    used = 2;
    if (search->term.empty()) return "the TERM of " + command + " " + item + " is empty";
    if (item == "call") {
      kvlog::upcaseText(search->term);
    } else if (item == "freq" && !kvlog::search::frequencyTermAccepted(search->term)) {
      // As the frequencies are written: without the blanks that pad them to 7 characters.
      const std::string_view trimmed = withoutBlanks(search->term);
      if (trimmed.size() > 7)
        return "a frequency has at most 7 characters, like 144.650: '" + search->term + "'";
      if (trimmed.empty()) return "the TERM of " + command + " " + item + " is empty";
      search->term = std::string(trimmed);
      search->trimmedFrequency = true;
    } else if (item == "date" && !kvlog::search::dateTermAccepted(search->term)) {
      return "a date is a day and a month, like 14.02: '" + search->term + "'";
    }
  } else {
    return command + " searches call, freq, date or all, not '" + item + "'";
  }
  if (at + used < operands.size()) return "unexpected argument '" + operands[at + used] + "'";
  return {};
}

}  // namespace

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
      r.format = Format::JsonLines;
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

}  // namespace report
