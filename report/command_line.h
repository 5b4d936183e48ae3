// The report's command line: the command, its search, the format and the log it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/formats.h"

namespace report {

extern const std::string_view kUsage;

enum class Command { Calls, Sorted, Dates, Frequencies, Search, Summary, Adif };

// The search of `search` and of `summary` with a term: item 7's call, frequency or date.
struct SearchRequest {
  std::string term;  // as the search compares it: a call upper-cased, "*" for all
  // A frequency shorter than its 7 characters, compared without blanks with the field
  // without the blanks around it.
  bool trimmedFrequency = false;
};

// The options of `adif`: the station's call, and how the logged times become UTC.
struct AdifOptions {
  std::string station;                  // upper-cased; empty when not given
  std::string timeZone;                 // --timezone; empty when not given
  std::optional<int> utcOffsetMinutes;  // --utc-offset, minutes east of UTC
};

struct Request {
  Command command = Command::Summary;
  Format format = Format::Tsv;
  std::optional<std::string> logFile;
  std::optional<SearchRequest> search;  // for adif: none writes every entry
  AdifOptions adif;
};

// What the command line asks for, or the line that says what is wrong with it.
struct Parsed {
  enum class Kind { Run, Help, Version, Usage } kind = Kind::Run;
  Request request;
  std::string problem;
};

Parsed parseArguments(const std::vector<std::string>& args);

}  // namespace report
