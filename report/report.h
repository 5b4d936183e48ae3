// kvlog-report: the tallies and the search rows of a connection log as data for scripts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"

namespace report {

// Up to size bytes of a stream into buffer; *got is 0 at its end. 0 or an errno value.
using StreamRead = std::function<int(void* buffer, std::size_t size, std::size_t* got)>;

// Where the report writes: its data, and the one line of an error; and standard input, which
// `--log -` reads.
struct Streams {
  std::function<int(std::string_view)> out;  // 0 or an errno value
  std::function<void(std::string_view)> err;
  StreamRead in;
};

// The program: its arguments (without the program name) in, the exit code out. The log and
// KVDIR are the platform's.
int reportMain(const std::vector<std::string>& args, const Streams& io,
               const con::Platform& platform = con::hostPlatform());

}  // namespace report
