/*
 * Checks the exact text a pipe receives as a screen model is written to, cleared and flushed.
 * Scrolled rows and clears reach the output through the model's observer calls, while the tests
 * call flush and finish themselves with a chosen reason. The first clear divides the behaviour:
 * before it rows are written once when final, after it prompts write whole snapshots. A "|" put
 * into the collected text by some cases marks what had been written by that moment.
 */
#include "console/piped_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace con {
namespace {

// A screen driven by hand, its piped text collected in a string.
struct Piped {
  // The sink and the screen hold pointers into this object, so it must not be copied or moved
  // while in use.
  std::string out;
  Screen screen;
  PipedOutput output{[this](const char* data, std::size_t size) {
    out.append(data, size);
    return 0;
  }};
  // Registers the output as scroll observer; without this, rows that scroll out and rows wiped by
  // the first clear would be lost.
  Piped() { output.start(screen); }
  void line(std::string_view text) {
    screen.write(text);
    screen.write("\r\n");
  }
};

std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// An empty row of the screen comes out as a bare line end, since blanks at a row's right are
// trimmed.
std::string blankLines(int count) {
  return std::string(static_cast<std::size_t>(count), '\n');
}

struct OutputCase {
  const char* name;
  std::function<void(Piped&)> actions;  // the run, finish included
  std::string expected;
};

TEST(PipedOutputTest, BeforeTheFirstClearEachRowOnceWhenFinal) {
  const OutputCase cases[] = {
      {"rows at exit, the cursor on an empty row",
       [](Piped& p) {
         p.line("first");
         p.line("second");
         p.output.finish(p.screen);
       },
       "first\nsecond\n"},
      {"the cursor row is written when it holds something",
       [](Piped& p) {
         p.line("first");
         p.screen.write("Enter Password : ");
         p.output.finish(p.screen);
       },
       "first\nEnter Password :\n"},
      {"a line written over is written once, in its last form",
       [](Piped& p) {
         p.line("Encoding");
         // The line end left the cursor one row below the text, so it goes back up to write over
         // that row. Column 10 leaves one blank after the eight letters of "Encoding".
         p.screen.moveCursor(1, p.screen.cursorRow() - 1);
         for (int q = 0; q <= 100; q += 25) {
           p.screen.moveCursor(10, p.screen.cursorRow());
           p.screen.write(std::to_string(q) + "%  ");
           // A periodic flush only passes on what is buffered. The row is not final yet, so none
           // of the passing percentages reaches the text.
           p.output.flush(p.screen, FlushReason::Periodic);
         }
         p.screen.moveCursor(10, p.screen.cursorRow());
         p.screen.write("100%\r\n");
         p.output.finish(p.screen);
       },
       "Encoding 100%\n"},
      {"rows that scroll out are written as they leave, once",
       [](Piped& p) {
         for (int i = 1; i <= 30; ++i) p.line("line " + std::to_string(i));
         p.output.flush(p.screen, FlushReason::KeyWait);
         p.output.flush(p.screen, FlushReason::LineInput);
         p.output.finish(p.screen);
       },
       lines(1, 30)},
      {"prompts write no snapshot before a clear",
       [](Piped& p) {
         p.screen.write("Use Password : ");
         p.output.flush(p.screen, FlushReason::LineInput);
         p.output.flush(p.screen, FlushReason::Echo);
         p.screen.write("\r\n");
         p.line("done");
         p.output.finish(p.screen);
       },
       "Use Password :\ndone\n"},
      {"text below the cursor is not lost",
       [](Piped& p) {
         p.line("one");
         p.line("two");
         // The cursor's row alone would end the text after "one"; finish also looks from the
         // bottom up for the last row that holds something and finds "two".
         p.screen.moveCursor(1, 1);
         p.output.finish(p.screen);
       },
       "one\ntwo\n"},
      {"empty rows between texts stay",
       [](Piped& p) {
         p.line("");
         p.line("after an empty line");
         p.output.finish(p.screen);
       },
       "\nafter an empty line\n"},
      {"a commit writes the rows above the cursor now, and once",
       [](Piped& p) {
         p.line("banner");
         p.screen.write("Encoding 100%");
         // The cursor is on the second row, so only "banner" is written and counted as committed;
         // finish starts after it.
         p.output.flush(p.screen, FlushReason::Commit);
         p.out += "|";
         p.output.finish(p.screen);
       },
       "banner\n|Encoding 100%\n"},
      {"committed rows that scroll out later are not written again",
       [](Piped& p) {
         for (int i = 1; i <= 3; ++i) p.line("line " + std::to_string(i));
         p.output.flush(p.screen, FlushReason::Commit);
         p.out += "|";
         for (int i = 4; i <= 30; ++i) p.line("line " + std::to_string(i));
         p.output.finish(p.screen);
       },
       lines(1, 3) + "|" + lines(4, 30)},
      {"committed rows are not written again at the first clear",
       [](Piped& p) {
         p.line("before");
         p.output.flush(p.screen, FlushReason::Commit);
         p.out += "|";
         p.line("after");
         // The output hears of the clear while the rows are still there and the clear count is
         // still 0, so it writes "after" and starts from the committed row, not from the top.
         p.screen.clearWindow();
         p.screen.write("full screen");
         p.output.finish(p.screen);
       },
       "before\n|after\nfull screen\n"},
      {"nothing written gives nothing", [](Piped& p) { p.output.finish(p.screen); }, ""},
      {"full rows: a narrow window's row is written whole",
       [](Piped& p) {
         // Rows are taken across the whole screen, whatever the window: "left" fills columns 1 to
         // 4 and "right" starts at 70, with 65 blanks between.
         p.screen.moveCursor(70, 1);
         p.screen.write("right");
         p.screen.setWindow(1, 1, 10, 25);
         p.line("left");
         p.output.finish(p.screen);
       },
       "left" + std::string(65, ' ') + "right\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Piped p;
    c.actions(p);
    EXPECT_EQ(p.out, c.expected);
  }
}

TEST(PipedOutputTest, AfterAClearSnapshotsAtPromptsAfterChanges) {
  const OutputCase cases[] = {
      {"a key prompt writes all 25 rows and a form feed line",
       [](Piped& p) {
         p.screen.clearWindow();
         p.line("Menu");
         // Two rows of text and 23 empty ones make up the 25 of a snapshot; the blanks after the
         // colon are trimmed.
         p.screen.write("Choice:  ");
         p.output.flush(p.screen, FlushReason::KeyWait);
       },
       "Menu\nChoice:\n" + blankLines(23) + "\f\n"},
      {"a second prompt without a change writes nothing",
       [](Piped& p) {
         p.screen.clearWindow();
         p.line("Menu");
         p.output.flush(p.screen, FlushReason::KeyWait);
         // The comparison is of characters with those of the last snapshot, so a cursor move finds
         // nothing changed.
         p.screen.moveCursor(5, 5);  // a cursor move shows no change
         p.output.flush(p.screen, FlushReason::KeyWait);
         p.output.flush(p.screen, FlushReason::LineInput);
       },
       "Menu\n" + blankLines(24) + "\f\n"},
      {"the echo of a line input and periodic flushes write no snapshot",
       [](Piped& p) {
         p.screen.clearWindow();
         p.screen.write("Name : ");
         p.output.flush(p.screen, FlushReason::LineInput);
         // The screen does change here, but only a key wait or a line input may write a snapshot,
         // so "abc" stays out of the text.
         p.screen.write("abc");
         p.output.flush(p.screen, FlushReason::Echo);
         p.output.flush(p.screen, FlushReason::Periodic);
         p.output.flush(p.screen, FlushReason::Delay);
       },
       "Name :\n" + blankLines(24) + "\f\n"},
      {"the exit writes a last snapshot without trailing empty rows or form feed",
       [](Piped& p) {
         p.screen.clearWindow();
         p.line("Menu");
         p.output.flush(p.screen, FlushReason::KeyWait);
         p.line("bye");
         p.output.finish(p.screen);
       },
       "Menu\n" + blankLines(24) + "\f\nMenu\nbye\n"},
      {"rows scrolling out of a window go as they leave, then the snapshot",
       [](Piped& p) {
         p.screen.clearWindow();
         p.line("Heading");
         p.line("-------");
         // The window leaves the two heading rows in place. The lines that scroll out are written
         // at once and so stand before the heading, which waits for the snapshot.
         p.screen.setWindow(1, 3, 80, 25);
         for (int i = 1; i <= 30; ++i) p.line("line " + std::to_string(i));
         p.output.flush(p.screen, FlushReason::KeyWait);
         p.output.finish(p.screen);
       },
       // 30 lines and a line end on 23 rows: lines 1-8 scroll out, 9-30 stay with an
       // empty row under them.
       lines(1, 8) + "Heading\n-------\n" + lines(9, 30) + "\n\f\n" + "Heading\n-------\n" +
           lines(9, 30)},
      {"what was written before the clear stays written",
       [](Piped& p) {
         p.screen.write("help text\r\n");
         // With the help text there are 26 line ends: two rows scroll out and the clear writes the
         // other 24. The screen is empty at finish, so its last snapshot adds nothing.
         for (int i = 1; i <= 25; ++i) p.line("line " + std::to_string(i));
         p.screen.clearWindow();
         p.output.finish(p.screen);
       },
       "help text\n" + lines(1, 25)},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Piped p;
    c.actions(p);
    EXPECT_EQ(p.out, c.expected);
  }
}

TEST(PipedOutputTest, CellsNeverReachThePipeAsControlCodes) {
  Piped p;
  p.screen.clearWindow();
  // The codes left out are bell, backspace, line feed and carriage return; the others are put as
  // characters and must come out as glyphs.
  for (int code = 0; code < 256; ++code)
    if (code != 7 && code != 8 && code != 10 && code != 13)
      p.screen.put(static_cast<uint8_t>(code));
  p.screen.put(7);  // the bell is dropped
  p.output.flush(p.screen, FlushReason::KeyWait);
  p.output.finish(p.screen);
  for (const char ch : p.out) {
    // Where char is signed, the bytes of multi-byte UTF-8 would be negative and fail the
    // comparison with 32.
    const auto byte = static_cast<unsigned char>(ch);
    EXPECT_TRUE(byte >= 32 ? byte != 127 : byte == '\n' || byte == '\f') << int(byte);
  }
  for (const char* glyph : {"☺", "♥", "○", "♫", "←", "⌂", "Ç", "░", "╬", "ß", "■"})
    EXPECT_NE(p.out.find(glyph), std::string::npos) << glyph;
  // Code 255 is a no-break space, not a blank that is trimmed away.
  EXPECT_NE(p.out.find("■\u00A0"), std::string::npos);
}

TEST(PipedOutputTest, FailedWriteIsReportedOnceAndNothingMoreIsWritten) {
  int calls = 0;
  Screen screen;
  PipedOutput output([&](const char*, std::size_t) {
    ++calls;
    return EPIPE;
  });
  output.start(screen);
  std::vector<int> reported;
  screen.write("text\r\n");
  reported.push_back(output.flush(screen, FlushReason::Periodic));  // nothing buffered: no write
  // Of the 31 lines written, seven scroll out into the buffer, so the next flush has bytes to
  // write and meets the failure.
  for (int i = 0; i < 30; ++i) screen.write("more\r\n");
  reported.push_back(output.flush(screen, FlushReason::Periodic));
  reported.push_back(output.flush(screen, FlushReason::KeyWait));
  // Finish still collects its rows, but after a failure they are dropped before the sink, which
  // keeps the count of calls at 1.
  reported.push_back(output.finish(screen));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reported, (std::vector<int>{0, EPIPE, 0, 0}));
}

}  // namespace
}  // namespace con
