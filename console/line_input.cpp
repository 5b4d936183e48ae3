// Line input with echo and the editing keys of the PC console.
#include <string>

#include "console/console.h"
#include "console/keys.h"

namespace con {
namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kCtrlA = 1;  // erase the line
constexpr int kCtrlD = 4;  // one character of the previous line
constexpr int kCtrlF = 6;  // the rest of the previous line
constexpr int kCtrlS = 19;

// The last line entered at a prompt that was not a password, for Ctrl-D and Ctrl-F.
std::string& previousLine() {
  static std::string line;
  return line;
}

// Blanks the character before the cursor and leaves the cursor on it. At column 1 that
// character is the last of the row above, where the echo wrapped.
void eraseEchoed() {
  if (cursorColumn() > 1) {
    write("\b \b");
    return;
  }
  Rect w = screen().window();
  int width = w.right - w.left + 1;
  int row = cursorRow();
  if (row == 1) return;  // scrolled out of the window
  moveCursor(width, row - 1);
  writeChar(' ');
  moveCursor(width, row - 1);
}

std::string readEdited(std::size_t maxLength, bool echo, Unusable* unusable = nullptr) {
  std::string line;
  const std::string& previous = previousLine();
  auto add = [&](uint8_t c) {
    if (line.size() >= kLineInputMax) return;
    line.push_back(static_cast<char>(c));
    if (echo) writeChar(c);
  };
  auto erase = [&] {
    if (line.empty()) return;
    line.pop_back();
    if (echo) eraseEchoed();
  };
  FlushReason reason = FlushReason::LineInput;
  for (;;) {
    // A password is told what cannot be a PC key; a line with echo passes over it.
    int key = runtime::readKey(reason, !line.empty(), !echo);
    reason = FlushReason::Echo;
    switch (key) {
      case 0: {
        // The scan code of a special key, ignored; or what a password cannot take.
        const int scan = runtime::readKey(FlushReason::Echo);
        if (scan != kNotInPcSet && scan != kNotUtf8) break;
        if (runtime::keysTyped()) {
          writeChar(kBell);
        } else if (unusable && *unusable == Unusable::None) {
          *unusable = scan == kNotUtf8 ? Unusable::NotUtf8 : Unusable::NotInPcSet;
        }
        break;
      }
      case kEnter:
        writeLineEnd();
        if (line.size() > maxLength) line.resize(maxLength);
        return line;
      case kBackspace:
      case kCtrlS:
        erase();
        break;
      case kEsc:
      case kCtrlA:
        while (!line.empty()) erase();
        break;
      case kCtrlD:
        if (line.size() < previous.size()) add(static_cast<uint8_t>(previous[line.size()]));
        break;
      case kCtrlF:
        while (line.size() < previous.size() && line.size() < kLineInputMax) {
          add(static_cast<uint8_t>(previous[line.size()]));
        }
        break;
      default:
        if (key >= 32) add(static_cast<uint8_t>(key));  // other control keys do nothing
        break;
    }
  }
}

}  // namespace

std::string readLine(std::size_t maxLength) {
  std::string line = readEdited(kLineInputMax, true);
  previousLine() = line;
  if (line.size() > maxLength) line.resize(maxLength);
  return line;
}

std::string readPassword(std::size_t maxLength, Unusable* unusable) {
  if (unusable) *unusable = Unusable::None;
  return readEdited(maxLength, false, unusable);
}

}  // namespace con
