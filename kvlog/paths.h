// Log paths as the user types and sees them (DOS style: C:\KV\LOG.KV, any case) resolved
// against the host's file system, and the upper-casing that paths, calls and terms get.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/files.h"

namespace kvlog {

// The program's upper-casing rule (not the letters-only one): codes 97 to 127 lose 32, and
// the small letters above them whose capitals the PC set has become those capitals.
void upcaseChar(char& c);
// The length of the character at the start of text: the UTF-8 bytes of a character that the
// PC set lacks are one character; every other byte is one.
std::size_t characterLength(std::string_view text);
// upcaseChar on each character of text; a character that the PC set lacks keeps its bytes.
void upcaseText(std::string& text);
// The log path that KVDIR names (the three-character rule for a drive root such as C:\),
// whole: the host refuses one too long for it.
std::string defaultLogPathFor(std::string_view kvdir);
// KVDIR's value as kvlog holds it: its UTF-8 read into PC codes.
std::string kvdirOf(std::string_view value);
// A log path as the screen has room for it: its first kPathMax characters.
std::string_view shownPath(std::string_view path);
// The line that says a log failed to read part-way: "Unable to read PATH !".
std::string unreadableLogLine(std::string_view path);
// The host path that a DOS-style path names on fs; 0 or an errno value.
int resolveLogPath(con::FileSystem& fs, std::string_view path, std::string* hostPath);
// Opens a host path for reading lines; 0 or an errno value. Only a regular file is a log.
int openHostLog(con::FileSystem& fs, const std::string& hostPath, int* handle);

}  // namespace kvlog
