// The command line and the flow of a run: banner, help, usage, the argument checks. The
// program entry (tinlock.h) runs it; every way through it ends the program.
#pragma once

#include <string>
#include <string_view>

namespace tinlock {

// What --help writes: the command line, its options and the manual page.
std::string usageText();

// A file name as the screen shows it: UTF-8 characters as their code page 437 codes ('?' for
// one the screen has not), bytes that are not UTF-8 as they are.
std::string shownName(std::string_view name);

}  // namespace tinlock
