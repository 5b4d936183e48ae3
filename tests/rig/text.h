// The programs' piped output as the tests read it: its lines, its last line, and a path as
// kvlog shows it.
#pragma once

#include <string>
#include <vector>

namespace rig {

// The lines of text without their line ends; a last line end opens no line of its own.
std::vector<std::string> linesOf(const std::string& text);
// The last line of text, the line ends at its end dropped first.
std::string lastLine(const std::string& text);
// A path as kvlog shows it: upper-cased by kvlog's own rule. For an ASCII path, which kvlog
// holds as it is.
std::string shownPath(std::string path);

}  // namespace rig
