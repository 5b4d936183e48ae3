// Process set-up for a console program's main(): the backend for the standard descriptors
// and the command words.
#pragma once

#include <string>
#include <vector>

#include "console/backend.h"

namespace con {

// The backend a real program runs on: a terminal when standard input and output are one
// (and TERM is not dumb), else the piped backend. A standard descriptor that is not open is
// opened on /dev/null first.
Backend& standardBackend();

// The command-line words: argv[1..] joined by blanks and split at runs of codes 0 to 32.
// The last part of argv[0] is kept as the program's name for the console's own messages.
std::vector<std::string> commandWords(int argc, char** argv);

}  // namespace con
