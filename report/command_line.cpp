/*
 * Turns the program's arguments into a Parsed: a request to run, a wish for help or the version,
 * or one line about what is wrong. parseArguments reads all arguments once, taking options
 * wherever they stand and collecting the rest as operands, and only then looks at the first
 * operand as the command. The helpers hand a problem back as text, empty when there is none, and
 * usageProblem wraps it. Whether the log or a time zone exists is not checked here.
 */
#include "report/command_line.h"

#include "console/cp437.h"
#include "kvlog/paths.h"
#include "kvlog/search_rows.h"
#include "report/local_time.h"
#include "report/text.h"

namespace report {

// Nothing derives this text from the parser: a command, an option or a limit changed below has to
// be changed here too.
const std::string_view kUsage =
    "Usage: kvlog-report [--log FILE] [--json] COMMAND\n"
    "       kvlog-report [--log FILE] adif [SEARCH] [--station CALL]\n"
    "                    [--timezone ZONE | --utc-offset +HH:MM]\n"
    "Writes the counts and the search rows of a KV connection log as data for scripts:\n"
    "tab-separated values with a header row, or JSON Lines; and its entries as an ADIF\n"
    "file for a logbook program.\n"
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
    "  adif [SEARCH]          the entries (all, or those of a search as for summary) as an\n"
    "                         ADIF file for a logbook program\n"
    "\n"
    "Options:\n"
    "  --log FILE  read FILE instead of LOG.KV in the directory that KVDIR names; - reads\n"
    "              standard input\n"
    "  --json      write JSON Lines instead of tab-separated values\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Options of adif (ADIF's times are UTC; without a zone or an offset the times are\n"
    "written as logged):\n"
    "  --station CALL       your own call, as STATION_CALLSIGN of every record\n"
    "  --timezone ZONE      the time zone of the log's clock, like Europe/Amsterdam\n"
    "  --utc-offset +HH:MM  the offset from UTC of the log's clock, like +01:00 or -05:00\n"
    "\n"
    "Exit status: 0 on success, 1 when the log cannot be read or is no log, 2 for a wrong\n"
    "command line.\n";

namespace {

// Starts from a fresh Parsed, so the part of the request read so far is not handed on with the
// problem.
Parsed usageProblem(std::string problem) {
  Parsed p;
  p.kind = Parsed::Kind::Usage;
  p.problem = std::move(problem);
  return p;
}

// The search item and term from operands[at...]; the problem, or empty when they fit.
std::string parseSearch(const std::vector<std::string>& operands, std::size_t at,
                        const std::string& command, SearchRequest* search) {
  // Only a bare `search` gets here; summary and adif call this function only when an operand
  // follows them.
  if (at == operands.size()) return command + " needs call, freq or date and a TERM, or all";
  const std::string& item = operands[at];
  // How many operands the search takes, itself included: 1 for all, 2 for an item with its TERM.
  // The check for leftovers at the end relies on it.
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
      // Reached only by a term that frequencyTermAccepted refuses; an accepted one stays as typed.
      // A term of nothing but blanks passes this length check and is stopped by the next one.
      if (trimmed.size() > 7)
        return "a frequency has at most 7 characters, like 144.650: '" + search->term + "'";
      if (trimmed.empty()) return "the TERM of " + command + " " + item + " is empty";
      // trimmed is a view, so its text is copied into a new string before the term it was taken
      // from is replaced.
      search->term = std::string(trimmed);
      search->trimmedFrequency = true;
    } else if (item == "date" && !kvlog::search::dateTermAccepted(search->term)) {
      return "a date is a day and a month, like 14.02: '" + search->term + "'";
    }
  } else {
    return command + " searches call, freq, date or all, not '" + item + "'";
  }
  // For `search call PA3 DL1`, at is 1 and used is 2, so operands[3], DL1, is reported.
  if (at + used < operands.size()) return "unexpected argument '" + operands[at + used] + "'";
  return {};
}

// An option that takes a value, as "--name VALUE" or "--name=VALUE".
struct OptionValue {
  // Tells an argument that is some other option from this option with an empty value, as in
  // "--log=", which is matched and left for the caller to refuse.
  bool matched = false;
  std::string name, value, problem;
};

// Tries the argument at i against one option name. i moves on only when the value is an argument
// of its own, so the caller's loop then skips that value; when nothing matches, i is unchanged and
// another name can be tried.
OptionValue optionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                        std::string_view what) {
  OptionValue v;
  const std::string& a = args[i];
  if (a == name) {
    v.matched = true;
    v.name = name;
    if (i + 1 == args.size()) {
      v.problem = "option '" + v.name + "' needs a " + std::string(what);
    } else {
      // The next argument is taken whatever it begins with; otherwise "--utc-offset -05:30" would
      // lose its value to the option check.
      v.value = args[++i];
    }
  } else if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') {
    // The "=" has to follow the name directly, so "--stations=X" is not taken for --station.
    v.matched = true;
    v.name = name;
    v.value = a.substr(name.size() + 1);
  }
  return v;
}

OptionValue adifOptionValue(const std::vector<std::string>& args, std::size_t& i) {
  for (const auto& [name, what] : {std::pair{"--station", "CALL"}, std::pair{"--timezone", "ZONE"},
                                   std::pair{"--utc-offset", "+HH:MM or -HH:MM"}}) {
    OptionValue v = optionValue(args, i, name, what);
    if (v.matched) return v;
  }
  // Unmatched, which parseArguments then reports as an unrecognized option.
  return {};
}

// One of adif's options into its request; the problem, or empty.
std::string takeAdifOption(const OptionValue& v, AdifOptions* adif) {
  // Covers both "--station=" and "--station" followed by an empty argument. An empty station or
  // zone means "not given" in AdifOptions, so it must not be stored as a value.
  if (v.value.empty()) return "the value of '" + v.name + "' is empty";
  // Bytes of a UTF-8 letter are refused whether char is signed or not: they are below the blank as
  // negative numbers, or above "~" as positive ones.
  if (v.name == "--station") {
    // ADIF's text is ASCII, and a call has no blanks.
    for (const char c : v.value)
      if (c <= ' ' || c > '~') return "a call is letters, digits and signs: '" + v.value + "'";
    adif->station = v.value;
    kvlog::upcaseText(adif->station);
    return {};
  }
  if (v.name == "--timezone") {
    adif->timeZone = v.value;
  } else {
    adif->utcOffsetMinutes = parseUtcOffset(v.value);
    // Tests whether there is a value, not whether it is zero: +00:00 gives 0 minutes and is a
    // valid offset.
    if (!adif->utcOffsetMinutes)
      return "an offset from UTC is like +01:00 or -05:00, up to 14:00: '" + v.value + "'";
  }
  // Runs after each zone or offset, so the second of the two finds the first in either order. The
  // same option given twice is no problem; the later value replaces the earlier.
  if (!adif->timeZone.empty() && adif->utcOffsetMinutes)
    return "give either --timezone or --utc-offset, not both";
  return {};
}

// The adif command, after the options: its search, if any. --json has no place in it.
Parsed parseAdif(const std::vector<std::string>& operands, Parsed parsed) {
  Request& r = parsed.request;
  // JsonLines in the request is the only trace of --json, so this has to be tested before the
  // format is set to Adif.
  if (r.format == Format::JsonLines)
    return usageProblem("--json does not go with adif, which writes ADIF");
  r.format = Format::Adif;
  r.command = Command::Adif;
  // Without an operand after adif, search stays unset, which means every entry.
  if (operands.size() > 1) {
    SearchRequest search;
    std::string problem = parseSearch(operands, 1, "adif", &search);
    if (!problem.empty()) return usageProblem(std::move(problem));
    r.search = std::move(search);
  }
  return parsed;
}

}  // namespace

Parsed parseArguments(const std::vector<std::string>& args) {
  Parsed parsed;
  Request& r = parsed.request;
  std::vector<std::string> operands;
  std::string adifOption;  // the first option of adif's, which no other command takes
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as operands, and so does everything after "--", even
    // if it begins with a dash.
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      operands.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help") {
      // Returns at once, so mistakes further along the line are not reported; one before --help
      // has already ended the parse.
      parsed.kind = Parsed::Kind::Help;
      return parsed;
    } else if (a == "--version") {
      parsed.kind = Parsed::Kind::Version;
      return parsed;
    } else if (a == "--json") {
      r.format = Format::JsonLines;
    } else if (const OptionValue v = optionValue(args, i, "--log", "FILE"); v.matched) {
      if (!v.problem.empty()) return usageProblem(v.problem);
      // An empty FILE is stored and refused after the loop. As a later --log replaces an earlier
      // one, only the last is judged.
      r.logFile = v.value;
    } else if (const OptionValue v = adifOptionValue(args, i); v.matched) {
      if (!v.problem.empty()) return usageProblem(v.problem);
      std::string problem = takeAdifOption(v, &r.adif);
      if (!problem.empty()) return usageProblem(std::move(problem));
      // The command may come after its options, as in "--utc-offset=+01:00 summary", so the name
      // is kept until the command is known.
      if (adifOption.empty()) adifOption = v.name;
    } else {
      return usageProblem("unrecognized option '" + a + "'");
    }
  }
  if (r.logFile && r.logFile->empty()) return usageProblem("the FILE of '--log' is empty");
  if (operands.empty()) return usageProblem("missing command");
  if (operands[0] == "adif") return parseAdif(operands, std::move(parsed));
  // adif has returned by now, so any of its options seen belongs to a command that does not take
  // it.
  if (!adifOption.empty()) return usageProblem("option '" + adifOption + "' goes with adif only");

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
  // A bare `search` goes in here to get parseSearch's message about what it needs; a bare
  // `summary` does not and is answered below.
  if (command == "search" || (command == "summary" && operands.size() > 1)) {
    r.command = command == "search" ? Command::Search : Command::Summary;
    SearchRequest search;
    std::string problem = parseSearch(operands, 1, command, &search);
    if (!problem.empty()) return usageProblem(std::move(problem));
    r.search = std::move(search);
    return parsed;
  }
  // The defaults of Request already say Summary without a search; only the format and the log file
  // may have been set by options.
  if (command == "summary") return parsed;
  return usageProblem("unknown command '" + command + "'");
}

}  // namespace report
