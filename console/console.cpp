/*
 * Passes the program's console calls on to the runtime and its screen model. Calls that set the
 * window, cursor or attributes change only the model, while those that write or clear also call
 * runtime::afterOutput, where a flush can come due. A Ctrl-C or a failed write can end the program
 * there, so an output call may not return.
 */
#include "console/console.h"

#include <string>

namespace con {

Screen& screen() {
  return runtime::screen();
}

void setWindow(int left, int top, int right, int bottom) {
  runtime::screen().setWindow(left, top, right, bottom);
}
void clearWindow() {
  runtime::screen().clearWindow();
  runtime::afterOutput();
}
void moveCursor(int column, int row) {
  runtime::screen().moveCursor(column, row);
}
int cursorRow() {
  return runtime::screen().cursorRow();
}
int cursorColumn() {
  return runtime::screen().cursorColumn();
}
void setForeground(int c) {
  runtime::screen().setForeground(c);
}
void setBackground(int c) {
  runtime::screen().setBackground(c);
}
void brightOn() {
  runtime::screen().brightOn();
}
void normalAttr() {
  runtime::screen().normalAttr();
}

int readKey() {
  return runtime::readKey(FlushReason::KeyWait);
}
bool keyPending() {
  return runtime::keyPending();
}
void delayMs(int ms) {
  runtime::delay(ms);
}
void checkBreak() {
  runtime::checkBreak();
}
bool waitReadable(int fd, int timeoutMs) {
  return runtime::waitReadable(fd, timeoutMs);
}
void commitOutput() {
  runtime::commit();
}

void write(std::string_view text) {
  runtime::screen().write(text);
  runtime::afterOutput();
}

void writeChar(uint8_t code) {
  runtime::screen().put(code);
  runtime::afterOutput();
}

void writeInt(int64_t value, int width) {
  std::string digits = std::to_string(value);
  // The sign counts towards the width: -7 in width 3 becomes " -7", while 12345 in width 3 stays
  // whole. Testing width > 0 first keeps a negative width from turning into a huge std::size_t.
  if (width > 0 && digits.size() < static_cast<std::size_t>(width))
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  write(digits);
}

void writeLineEnd() {
  Screen& s = runtime::screen();
  // Both codes reach the model before the single afterOutput, so a flush made there shows the line
  // end complete.
  s.put(13);
  s.put(10);
  runtime::afterOutput();
}

void writeLine(std::string_view text) {
  write(text);
  writeLineEnd();
}

void writeBright(std::string_view text) {
  brightOn();
  write(text);
  normalAttr();
}

void showCursor(bool shown) {
  runtime::screen().setCursorVisible(shown);
}

}  // namespace con
