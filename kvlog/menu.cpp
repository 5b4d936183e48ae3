// The main menu and the two paging prompts the displays share.
#include "kvlog/menu.h"

#include "console/console.h"
#include "kvlog/editor.h"
#include "kvlog/kvlog.h"
#include "kvlog/listings.h"
#include "kvlog/load.h"
#include "kvlog/paths.h"
#include "kvlog/search.h"
#include "kvlog/startup.h"

namespace kvlog {

namespace {

// The menu's item lines, rows 3 to 10, in the order of their keys.
const char* const kMenuItems[] = {
    "1 = All calls by connect.",                   // listCallsInLogOrder
    "2 = All calls sorted on screen.",             // listCallsSorted
    "3 = All dates on screen.",                    // listDates
    "4 = Frequency use on screen.",                // listFrequencies
    "5 = Add calls for searching.",                // editSearchCalls
    "6 = Read new or other logfile.",              // chooseLogFile
    "7 = Searching on one item (call/freq/date)",  // askSearchItem
    "0 = Quit.",                                   // confirmQuit
};

void drawMenu() {
  con::setWindow(1, 1, 80, 25);
  con::clearWindow();
  con::moveCursor(8, 1);
  con::write("Options......");
  con::writeLineEnd();

  const std::string_view path = shownPath(currentLogPath());
  // Computed in 8 bits: from 68 characters on the column falls outside the window, the move
  // is ignored and the label follows on row 2.
  con::moveCursor(static_cast<uint8_t>(68 - path.size()), 1);
  con::write("File is now ");
  con::brightOn();
  con::write(path);
  con::writeLineEnd();
  con::normalAttr();

  con::writeLineEnd();
  for (const char* item : kMenuItems) {
    con::write(item);
    con::writeLineEnd();
  }
  con::writeLineEnd();
  con::write("Make youre choice...........");
}

}  // namespace

void mainMenu() {
  for (;;) {
    drawMenu();
    do {
      kv.KeyChar = static_cast<uint8_t>(con::readKey());
    } while (kv.KeyChar < '0' || kv.KeyChar > '7');

    switch (kv.KeyChar) {
      case '1':
        listCallsInLogOrder();
        break;
      case '2':
        listCallsSorted();
        break;
      case '3':
        listDates();
        break;
      case '4':
        listFrequencies();
        break;
      case '5':
        editSearchCalls();
        break;
      case '6':
        chooseLogFile();
        break;
      case '7':
        askSearchItem();
        break;
      case '0':
        confirmQuit();
        break;
    }
  }
}

void waitForSpace() {
  con::moveCursor(72, 25);
  con::setForeground(0x8F);
  con::write("Space.");
  do {
    kv.KeyChar = static_cast<uint8_t>(con::readKey());
  } while (kv.KeyChar != ' ');
  con::moveCursor(72, 25);
  con::write("        ");
  con::normalAttr();
  kv.KeyChar = ' ';
}

uint8_t readWholeKey() {
  const auto key = static_cast<uint8_t>(con::readKey());
  if (key == 0) con::readKey();
  return key;
}

void nextScreen() {
  con::moveCursor(25, 25);
  con::setForeground(0x80);
  con::setBackground(7);
  con::write("Press any key for next screen.");
  con::normalAttr();
  kv.KeyChar = readWholeKey();
  con::clearWindow();
  kv.ListColumn = 3;
  kv.ListRow = 1;
}

}  // namespace kvlog
