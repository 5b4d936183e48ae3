// The report's commands: the rows each writes from the tallies or a search of the log.
#pragma once

#include <string>

#include "report/command_line.h"
#include "report/formats.h"
#include "report/log.h"

namespace report {

// The rows of the request's command; the problem, or empty. The rows before a problem stay in
// out.
std::string runCommand(const Request& r, OpenedLog& log, kvlog::LogTallies& tallies, Output& out);

}  // namespace report
