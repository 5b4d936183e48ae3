// The command line and the flow of a run: banner, help, usage, the argument checks.
#pragma once

#include <string>
#include <string_view>

namespace tinlock {

// Every way through it ends the program.
[[noreturn]] void runEncoder();
// Whether name opens for reading (a FIFO counts without being opened).
bool fileExists(const std::string& name);
// A file name as the screen shows it: UTF-8 characters as their code page 437 codes ('?' for
// one the screen has not), bytes that are not UTF-8 as they are.
std::string shownName(std::string_view name);

}  // namespace tinlock
