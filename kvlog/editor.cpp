// Menu item 5: clear, extend and show the search-call list.
#include "kvlog/editor.h"

#include <string>

#include "console/console.h"
#include "kvlog/kvlog.h"
#include "kvlog/menu.h"
#include "kvlog/paths.h"
#include "kvlog/startup.h"

namespace kvlog {

namespace {

using con::kBell;

// The next key, whole, kept in KeyChar.
uint8_t readKeyChar() {
  kv.KeyChar = readWholeKey();
  return kv.KeyChar;
}

// Keys other than Y and N are dropped without a new prompt. Clearing sets each slot to the empty
// string, which is what marks it as free.
void askClear() {
  con::writeLineEnd();
  con::write("Are you sure [y/n] ? ");
  uint8_t answer;
  do {
    answer = lettersOnlyUpper(readKeyChar());
  } while (answer != 'N' && answer != 'Y');
  if (answer == 'Y') kv.SearchCallList.fill(std::string());
}

// Stores a typed call unless the list holds it already; a full list has no room for it.
void storeCall(std::string call) {
  for (char& c : call) upcaseChar(c);
  // Slots hold six characters, so a short call is padded before the comparison: "pa3x" becomes
  // "PA3X  ". An empty answer becomes six blanks, which is not an empty string and so takes up a
  // slot.
  if (call.size() < 6) call.append(6 - call.size(), ' ');
  for (std::string& slot : kv.SearchCallList) {
    // The list fills from the front and is only ever emptied as a whole, so the first free slot
    // also proves that no equal call follows. On a match the assignment writes back the same
    // value.
    if (slot.empty() || slot == call) {
      slot = call.substr(0, 6);
      return;
    }
  }
  con::writeChar(kBell);
}

void addCalls() {
  con::writeLineEnd();
  con::write("How many calls do you want to add ? ");
  uint8_t digit;
  do {
    digit = readKeyChar();
  } while (digit < '1' || digit > '9');
  // The prompt is 36 characters long and stands on row 9, below the menu; a changed menu or prompt
  // needs new coordinates here and in the loop.
  con::moveCursor(37, 9);
  con::brightOn();
  con::writeChar(digit);
  con::normalAttr();
  for (int remaining = digit - '0'; remaining > 0;) {
    con::moveCursor(1, 11);
    // The trailing blanks wipe the previous answer; the cursor then goes back to column 14, just
    // behind the prompt.
    con::write("Enter call :             ");
    con::moveCursor(14, 11);
    con::brightOn();
    const std::string call = con::readLine(255);
    // Counts answers, not stored calls: a duplicate, or a call refused by a full list, uses up one
    // too.
    --remaining;
    con::moveCursor(37, 9);
    con::writeInt(remaining);
    con::normalAttr();
    storeCall(call);
  }
}

void showCalls() {
  con::writeLineEnd();
  con::brightOn();
  for (const std::string& slot : kv.SearchCallList) {
    // Filled slots have no gaps between them, so the first empty one ends the list.
    if (slot.empty()) break;
    con::write(slot);
    con::writeLineEnd();
  }
  con::normalAttr();
  con::writeLineEnd();
  con::writeLine("Any key....");
  readKeyChar();
}

}  // namespace

// Redraws the menu after each action and returns only on 4, the one key left for the default
// branch.
void editSearchCalls() {
  for (;;) {
    con::clearWindow();
    con::writeLineEnd();
    con::writeLine("1 = Clear search call list.");
    con::writeLine("2 = Add calls to search call list.");
    con::writeLine("3 = Show all calls for search.");
    con::writeLine("4 = Back to main menu.");
    con::writeLineEnd();
    con::writeLine("Youre choice please..........");
    uint8_t key;
    do {
      key = readKeyChar();
    } while (key < '1' || key > '4');
    switch (key) {
      case '1':
        askClear();
        break;
      case '2':
        addCalls();
        break;
      case '3':
        showCalls();
        break;
      default:
        return;
    }
  }
}

}  // namespace kvlog
