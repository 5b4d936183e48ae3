// Log lines and runs for the kvlog tests.
#pragma once

#include <string>
#include <string_view>

namespace kvlog::fixture {

// A log entry in the usual column form: date 1-8, times, frequency 43-49, direction 50,
// call field 51-60 (the call filled with blanks to 10 characters).
inline std::string entryLine(std::string_view date, std::string_view frequency = "144.650",
                             char direction = '<', std::string_view call = "PA3ABC") {
  std::string line(date);
  line.resize(8, ' ');
  line += " 23:58 - 01/01/92 00:12    14 min ";
  std::string freq(frequency);
  freq.resize(7, ' ');
  line += freq;
  line += direction;
  std::string field(call);
  field.resize(10, ' ');
  line += field;
  return line;
}

// The five lines at the head of a log: neither entries nor suspect.
inline std::string heading() {
  return "KV connection log                                           \r\n"
         "============================================================\r\n"
         "Date     Start  - End date End      Time Freq    Call       \r\n"
         "------------------------------------------------------------\r\n"
         "                                                            \r\n";
}

}  // namespace kvlog::fixture
