/*
 * Splits program output into lines and brings a path into kvlog's upper-case form for comparison.
 */
#include "tests/rig/text.h"

#include "kvlog/paths.h"

namespace rig {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Without a further line end, end is npos, and end - start is still large enough to take the
    // rest.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string lastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

std::string shownPath(std::string path) {
  kvlog::upcaseText(path);
  return path;
}

}  // namespace rig
