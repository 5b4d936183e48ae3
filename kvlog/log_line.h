// The rules of one log line, apart from any screen: which lines are entries, which look
// wrong, and the fields that the scan counts. Loading, the search and the report use them.
#pragma once

#include <string_view>

namespace kvlog {

// An entry: a line whose first "/" or whose first "." stands at column 3.
inline bool isEntry(std::string_view line) {
  if (line.size() < 3) return false;
  const char c = line[2];
  return (c == '/' || c == '.') && line[0] != c && line[1] != c;
}

// A suspect line: shorter than 53 characters, without its first "-" at column 16.
inline bool isSuspect(std::string_view line) {
  return line.size() < 53 && line.find('-') != 15;
}

// The fields the scan takes from one log line.
struct LineFields {
  bool entry = false;    // a date separator at column 3
  bool suspect = false;  // short and without "-" at column 16
  std::string_view call, date, frequency;
};
LineFields lineFields(std::string_view line);

}  // namespace kvlog
