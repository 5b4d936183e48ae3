#include <string>
#include <vector>

#include "console/posix_io.h"
#include "report/report.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const report::Streams io{
      [](std::string_view data) { return con::writeAll(1, data.data(), data.size()); },
      [](std::string_view line) { con::writeAll(2, line.data(), line.size()); },
  };
  return report::reportMain(args, io);
}
