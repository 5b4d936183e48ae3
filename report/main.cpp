/*
 * Hands reportMain the arguments and the standard streams as callbacks; its result is the exit
 * code, and errors writing messages are dropped.
 */
#include <string>
#include <vector>

#include "console/process.h"
#include "report/report.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = con::programArguments(argc, argv);
  const report::Streams io{
      [](std::string_view data) { return con::writeStandard(1, data); },
      [](std::string_view line) { con::writeStandard(2, line); },
      con::readStandard,
  };
  return report::reportMain(args, io);
}
