// kvlog-report: the tallies and the search rows of a connection log as data for scripts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace report {

// Where the report writes: its data, and the one line of an error.
struct Streams {
  std::function<int(std::string_view)> out;  // 0 or an errno value
  std::function<void(std::string_view)> err;
};

// The program: its arguments (without the program name) in, the exit code out. The log and
// KVDIR are the platform's.
int reportMain(const std::vector<std::string>& args, const Streams& io,
               const con::Platform& platform = con::hostPlatform());

}  // namespace report
