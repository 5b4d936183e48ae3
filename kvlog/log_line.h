// The rules of one log line, apart from any screen: which lines are entries, which look
// wrong, and the fields that the scan counts. Loading, the search and the report use them.
#pragma once

#include <string_view>

namespace kvlog {

// The date separator of an entry: "/" when the line's first "/" stands at column 3 (the
// month-first form mm/dd/yy), "." when its first "." does (dd.mm.yy); 0 for any other line.
inline char entrySeparator(std::string_view line) {
  if (line.size() < 3) return 0;
  const char c = line[2];
  return (c == '/' || c == '.') && line[0] != c && line[1] != c ? c : 0;
}

// An entry: a line whose first "/" or whose first "." stands at column 3.
inline bool isEntry(std::string_view line) {
  return entrySeparator(line) != 0;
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
