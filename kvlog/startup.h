// Start-up and the ends of the program: the exits, the quit question, the cursor and the
// credit line. kvlogMain (kvlog.h) runs the start-up, which loads the default log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace kvlog {

// What --help writes: the command line, its options and the manual page.
std::string usageText();

// Menu item 0: returns on n, ends the program on y.
void confirmQuit();
// 1 shows the text cursor; any other value hides it.
void setCursorVisible(uint8_t show);
// The letters-only rule for keys at y/n and letter prompts: a to z become A to Z, nothing else.
using con::lettersOnlyUpper;

// The credit line: its stored (scrambled) form, the check of that form, and the readable text.
std::string_view storedCreditLine();
bool creditLineIntact(std::string_view stored);
std::string readableCreditLine(std::string_view stored);

}  // namespace kvlog
