// The line rules of a log, written plainly: the reference the readers are compared with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fuzz {

// CR LF, a lone CR or a lone LF end a line; code 26 ends the file; a last line without a line
// end counts when it holds something; lines are cut to maxLength.
inline std::vector<std::string> referenceLines(const std::string& bytes, std::size_t maxLength) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes of an unfinished line were seen
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line.substr(0, maxLength));
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
    open = true;
  }
  if (open) lines.push_back(line.substr(0, maxLength));
  return lines;
}

}  // namespace fuzz
