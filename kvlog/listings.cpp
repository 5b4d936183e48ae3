// Menu items 1 to 4: the callsigns, dates and frequencies of the last scan on screen.
#include "kvlog/listings.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "kvlog/kvlog.h"
#include "kvlog/listing_figures.h"
#include "kvlog/menu.h"

namespace kvlog {

namespace {

constexpr uint8_t kDoubleCornerTopLeft = 201;
constexpr uint8_t kDoubleCornerTopRight = 187;
constexpr uint8_t kDoubleCornerBottomLeft = 200;
constexpr uint8_t kDoubleCornerBottomRight = 188;
constexpr uint8_t kDoubleHorizontal = 205;
constexpr uint8_t kDoubleVertical = 186;

constexpr int kEntryRows = 24;  // row 25 is left to the prompts

void reverseVideo() {
  con::setForeground(0);
  con::setBackground(7);
}

void writeBorder(uint8_t left, uint8_t right, int inner) {
  con::writeChar(left);
  for (int i = 0; i < inner; ++i) con::writeChar(kDoubleHorizontal);
  con::writeChar(right);
}

// A side line of the box, with text starting after `before` blanks (or none).
void writeSide(int inner, int before = 0, std::string_view text = {}) {
  con::writeChar(kDoubleVertical);
  con::write(std::string(before, ' '));
  con::write(text);
  con::write(std::string(inner - before - static_cast<int>(text.size()), ' '));
  con::writeChar(kDoubleVertical);
}

// A totals box in reverse video from (left, top): a double border round `inner` columns,
// `sides` blank side lines, then "Press a key." after `before` blanks. The window is one
// column wider than the box, so that a line's last character neither wraps nor scrolls; that
// column stays blank.
void drawTotalsBox(int left, int top, int inner, int sides, int before) {
  con::setWindow(left, top, left + inner + 2, top + sides + 2);
  con::clearWindow();
  reverseVideo();
  writeBorder(kDoubleCornerTopLeft, kDoubleCornerTopRight, inner);
  con::writeLineEnd();
  for (int i = 0; i < sides; ++i) {
    writeSide(inner);
    con::writeLineEnd();
  }
  writeSide(inner, before, "Press a key.");
  con::writeLineEnd();
  writeBorder(kDoubleCornerBottomLeft, kDoubleCornerBottomRight, inner);
}

// The box waits for a key; then the menu has the whole screen again, and KeyChar holds "o".
void closeTotalsBox() {
  con::normalAttr();
  kv.KeyChar = readWholeKey();
  con::setWindow(1, 1, 80, 25);
  kv.KeyChar = 'o';
}

// An entry of a call or date listing at the cursor: the name, a blank and the count in high
// intensity, or all of it in reverse video for a search call. No line end: every entry places
// itself, and a line end after a count that reaches column 80 on row 24 would scroll the
// whole listing up.
void writeEntry(std::string_view name, uint32_t count, bool searchCall = false) {
  if (searchCall) reverseVideo();
  con::write(name);
  con::write(" ");
  if (!searchCall) con::brightOn();
  con::writeInt(count);
  con::normalAttr();
}

bool isSearchCall(const std::string& name) {
  for (const std::string& entry : kv.SearchCallList) {
    if (entry.empty()) break;
    if (entry == name) return true;
  }
  return false;
}

// The two call listings: seven columns of 24 entries a screen, then the calls box.
void listCalls(const std::vector<TallySlot>& table) {
  con::clearWindow();
  kv.ListColumn = 3;
  kv.ListRow = 0;
  uint32_t listed = 0;
  for (const TallySlot& slot : table) {
    if (slot.name.empty()) break;
    if (++kv.ListRow == kEntryRows + 1) {
      kv.ListColumn += 11;
      kv.ListRow = 1;
      if (kv.ListColumn > 77) nextScreen();
    }
    con::moveCursor(kv.ListColumn, kv.ListRow);
    std::string name = slot.name;
    if (name.size() < 6) name.append(6 - name.size(), ' ');
    writeEntry(name, slot.count, isSearchCall(name));
    ++listed;
  }
  waitForSpace();

  drawTotalsBox(22, 10, 34, 1, 11);
  con::setWindow(23, 11, 57, 12);
  con::moveCursor(8, 1);
  con::write("Total of ");
  con::writeInt(listed);
  con::write(" calls.");
  closeTotalsBox();
}

// The share of a frequency's count on its row, from column (35 unless the count was long).
void showShare(uint32_t row, uint32_t count, int column) {
  con::moveCursor(column, static_cast<int>(row));
  con::brightOn();
  con::write(formatShare(count, connectionCount(kv.TotalLines)));
  con::write(" %.");
  con::writeLineEnd();
  con::normalAttr();
}

}  // namespace

void listCallsInLogOrder() {
  listCalls(kv.CallTally.slots);
}

void listCallsSorted() {
  listCalls(kv.SortedCallTally);
}

void listDates() {
  con::setWindow(1, 1, 80, 25);
  con::clearWindow();
  kv.ListRow = 0;
  kv.ListColumn = 1;
  uint32_t listed = 0;
  for (const TallySlot& slot : kv.DateTally.slots) {
    if (slot.name.empty()) break;
    if (++kv.ListRow == kEntryRows + 1) {
      kv.ListColumn += 13;
      kv.ListRow = 1;
      if (kv.ListColumn > 66) {
        nextScreen();
        kv.ListColumn = 1;
      }
    }
    con::moveCursor(kv.ListColumn, kv.ListRow);
    writeEntry(slot.name, slot.count);
    ++listed;
  }
  waitForSpace();
  if (listed == 0) return;  // no box, and no average over no days

  drawTotalsBox(20, 10, 38, 2, 12);
  const uint32_t connections = connectionCount(kv.TotalLines);
  con::setWindow(21, 11, 57, 13);
  con::moveCursor(3, 1);
  con::write("Total connections ");
  con::writeInt(connections);
  con::write(" in ");
  con::writeInt(listed);
  con::write(" days.");
  con::moveCursor(6, 2);
  con::write("Average would be ");
  con::writeInt(averagePerDay(connections, listed));
  con::write(" per day.");
  closeTotalsBox();
}

void listFrequencies() {
  con::setWindow(1, 1, 79, 25);
  con::clearWindow();
  // Its own entry counter: nextScreen resets ListColumn, and a log may hold more
  // frequencies than one screen has rows.
  uint32_t entry = 0;
  for (const TallySlot& slot : kv.FrequencyTally.slots) {
    if (slot.name.empty()) break;
    ++entry;
    const uint32_t row = (entry - 1) % kEntryRows + 1;
    if (entry > 1 && row == 1) nextScreen();
    con::moveCursor(1, static_cast<int>(row));
    con::write("On qrg ");
    con::write(slot.name);
    con::brightOn();
    con::write("  ");
    con::writeInt(slot.count);
    con::normalAttr();
    // A count that reaches column 22 pushes the rest of the row right instead of losing digits.
    const int afterCount = con::cursorColumn();
    const int connectionsColumn = afterCount > 22 ? afterCount + 1 : 22;
    con::moveCursor(connectionsColumn, static_cast<int>(row));
    con::write("connections");
    showShare(row, slot.count, connectionsColumn + 13);
  }
  waitForSpace();
}

}  // namespace kvlog
