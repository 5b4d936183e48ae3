// The console both programs use: screen, keyboard, timer and program exit, as the named
// operations of the PC console, on whatever backend the runtime runs the program on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/runtime.h"
#include "console/screen.h"

namespace con {

// The model of the running console.
Screen& screen();

// The console operations (positions are 1-based and relative to the current window).
void setWindow(int left, int top, int right, int bottom);
void clearWindow();
void moveCursor(int column, int row);
int cursorRow();
int cursorColumn();
void setForeground(int c);
void setBackground(int c);
void brightOn();
void normalAttr();
int readKey();  // the key's character; 0 and then the scan code for a key without one
bool keyPending();
void delayMs(int ms);
// Acts now on a pending Ctrl-Break or termination signal (long work without output calls it).
void checkBreak();
// Waits until fd is readable or hung up (fd -1: only the time), at most timeoutMs (-1: without
// limit), while typed keys, a Ctrl-Break and a termination signal are acted on at once, as at
// checkBreak. True when fd is ready.
bool waitReadable(int fd, int timeoutMs);
// Writes out now what the program has shown so far, so that a failing output stops the
// program before a step that cannot be taken back; what is written stays as it is.
void commitOutput();

// Output at the cursor in the current attribute.
void write(std::string_view text);
void writeChar(uint8_t code);
void writeInt(int64_t value, int width = 0);  // right-aligned in width, no padding when 0
void writeLineEnd();                          // 13 then 10
void writeLine(std::string_view text);        // the text and a line end
void writeBright(std::string_view text);      // the text in high intensity, then normal
void showCursor(bool shown);

// The bell: written as a character, it rings instead of showing.
constexpr uint8_t kBell = 7;

// Line input with echo and editing, at most 126 characters typed; the result is cut to
// maxLength. The password variant shows nothing and is never kept as the previous line.
constexpr std::size_t kLineInputMax = 126;
std::string readLine(std::size_t maxLength = 255);
// Why a password line cannot be used whole.
enum class Unusable { None, NotInPcSet, NotUtf8 };
// A character that the PC set lacks, or bytes that are not UTF-8, are never taken into a
// password: typed, such a key rings the bell; in a script the line is read to its end and
// *unusable says why (without unusable they are passed over).
std::string readPassword(std::size_t maxLength = 255, Unusable* unusable = nullptr);

}  // namespace con
