/*
 * Runs readLine and readPassword inside small programs fed with scripted keys, then checks the
 * string returned and the picture left on the screen. Single prompts go through promptAndShow,
 * which writes its result to the screen in brackets; tests that need several answers pass their
 * own program and carry the strings out in captured variables. The keys are queued before the
 * program starts, so each call takes its share up to the next "\r", and the order of the calls
 * must match the order of the keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/testing/expect.h"

namespace con {
namespace {

using testing::expectScreen;
using Script = testing::Run;
using testing::runProgram;
using testing::RunResult;
using Picture = std::vector<std::string>;

// A prompt, one line typed, and the line as the program got it in brackets.
RunResult promptAndShow(const std::string& keys, std::size_t maxLength = 255) {
  Script script;
  script.keys = keys;
  return runProgram(script, [&](const std::vector<std::string>&) {
    write("? ");
    std::string line = readLine(maxLength);
    // The brackets show where the result ends: an empty line gives "[]", which a blank row could
    // not show.
    write("[" + line + "]");
    return 0;
  });
}

// Screen rows are given without trailing blanks, so the prompt "? " with nothing typed is expected
// as "?".
struct EditCase {
  const char* name;
  std::string keys;
  Picture screen;
};

TEST(LineInput, EditingKeys) {
  // Some literals are split after a hex escape because \x takes in every hex digit that follows:
  // "\x13c" would be one character, not Ctrl-S and c.
  static const EditCase cases[] = {
      {"plain", "abc\r", {"? abc", "[abc]"}},
      {"Backspace erases one", "abx\bc\r", {"? abc", "[abc]"}},
      {"DEL is Backspace",
       "abx\x7f"
       "c\r",
       {"? abc", "[abc]"}},
      {"Ctrl-S erases one",
       "abx\x13"
       "c\r",
       {"? abc", "[abc]"}},
      {"Backspace stops at the line's start", "a\b\b\bb\r", {"? b", "[b]"}},
      {"Esc erases the line",
       "abc\x1b"
       "1de\r",
       {"? 1de", "[1de]"}},
      {"Esc at the end of the line", "abc\x1b\r", {"?", "[]"}},
      {"Ctrl-A erases the line",
       "abc\x01"
       "de\r",
       {"? de", "[de]"}},
      {"other control keys do nothing",
       "a\tb\x02\x0b\x0e\x1a"
       "c\r",
       {"? abc", "[abc]"}},
      {"special keys do nothing", "a\x1b[Ab\x1b[3~\x1bOPc\x1b[6~\r", {"? abc", "[abc]"}},
      {"Alt-letters do nothing",
       "a\x1b"
       "xb\r",
       {"? ab", "[ab]"}},
      {"a terminal's colour answer types nothing",
       "ab\x1b]11;rgb:0000/0000/0000\x1b\\c\r",
       {"? abc", "[abc]"}},
      {"PC characters", "\xc3\xa9\xe2\x96\x91\xc2\xa3\r", {"? é░£", "[é░£]"}},
      {"empty line", "\r", {"?", "[]"}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = promptAndShow(c.keys);
    EXPECT_EQ(r.exitCode, 0);
    expectScreen(r.screen, c.screen);
  }
}

TEST(LineInput, EchoInTheCurrentAttributeAndCursorOnTheNextRow) {
  Script script;
  script.keys = "ab\r";
  RunResult r = runProgram(script, [](const std::vector<std::string>&) {
    write("? ");
    brightOn();
    readLine();
    normalAttr();
    // Packs the position into the exit code: row 2, column 1 gives 201.
    return cursorRow() * 100 + cursorColumn();
  });
  EXPECT_EQ(r.exitCode, 201);
  EXPECT_EQ(testing::rowAttributes(r.screen, 0).substr(0, 4), "..BB");
}

// 78 dashes and "ab" fill the 80 columns, so "cd" stands on row 2. Two Backspaces bring the cursor
// to column 1, the third must go up to column 80 of row 1, and the fourth leaves it on column 79,
// where Z lands.
TEST(LineInput, EraseOverTheWrapAtTheWindowEdge) {
  // "ab" end the first row, "cd" wrap to the second; all four are erased on the screen.
  const std::string prompt(78, '-');
  Script script;
  script.keys = "abcd\b\b\b\bZ\r";
  std::string got;
  RunResult r = runProgram(script, [&](const std::vector<std::string>&) {
    write(prompt);
    got = readLine();
    return 0;
  });
  EXPECT_EQ(got, "Z");
  expectScreen(r.screen, {prompt + "Z"});
  EXPECT_EQ(r.screen.cursorY(), 1);
  EXPECT_EQ(r.screen.cursorX(), 0);
}

struct PreviousCase {
  const char* name;
  std::string second;  // typed after "hello" was entered
  std::string result;
};

// The length typed so far is the index into the previous line: after "ab", two Ctrl-D take
// characters 2 and 3 of "hello", giving "abll".
TEST(LineInput, PreviousLineWithCtrlDAndCtrlF) {
  static const PreviousCase cases[] = {
      {"Ctrl-D brings one character", "\x04\x04\r", "he"},
      {"Ctrl-D takes the cursor's position", "ab\x04\x04\r", "abll"},
      {"Ctrl-D past the previous line", "hello!\x04\r", "hello!"},
      {"Ctrl-F brings the rest", "\x06\r", "hello"},
      {"Ctrl-F after typing", "XY\x06\r", "XYllo"},
      {"Ctrl-F after an erase", "hex\b\x06\r", "hello"},
      {"Ctrl-F then Ctrl-D", "\x06\x04\r", "hello"},
  };
  for (const PreviousCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got;
    Script script;
    script.keys = "hello\r" + c.second;
    RunResult r = runProgram(script, [&](const std::vector<std::string>&) {
      // The previous line outlives a run, so each case enters "hello" first and does not depend on
      // the case before it.
      readLine();
      got = readLine();
      return 0;
    });
    EXPECT_EQ(got, c.result);
    expectScreen(r.screen, {"hello", c.result});  // brought back characters are echoed
  }
}

TEST(LineInput, PasswordShowsNothingAndIsNeverKept) {
  std::string password, recalled, cut;
  Script script;
  script.keys =
      "first\r"
      "secx\bret\r"
      "\x06\r"
      "longer password\r"
      "\x06\r";
  RunResult r = runProgram(script, [&](const std::vector<std::string>&) {
    readLine();
    write("Password: ");
    password = readPassword();
    // Ctrl-F brings "first", not "secret", because only readLine stores what was entered.
    recalled = readLine();
    write("Password: ");
    cut = readPassword(6);
    write("[" + readLine() + "]");
    return 0;
  });
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(recalled, "first");
  EXPECT_EQ(cut, "longer");
  expectScreen(r.screen, {"first", "Password:", "first", "Password:", "first", "[first]"});
}

TEST(LineInput, AtMost126CharactersAndTheResultCut) {
  const std::string typed(130, 'x');
  const std::string kept(kLineInputMax, 'x');
  // Keys past 126 are dropped, not counted, so one Backspace leaves 125 characters and not 129.
  RunResult r = promptAndShow(typed + "\b\r");
  // 2 + 125 characters: one full row and 47 on the next.
  expectScreen(r.screen, {"? " + std::string(78, 'x'), std::string(47, 'x'),
                          "[" + std::string(79, 'x'), std::string(46, 'x') + "]"});

  // The whole typed line is the previous line, although the answer was cut.
  std::string cut, recalled, filled;
  Script script;
  script.keys =
      "abcdefgh\r"
      "\x06\r" +
      kept + "\rab\x06\r";
  runProgram(script, [&](const std::vector<std::string>&) {
    cut = readLine(5);
    recalled = readLine();
    // Makes the 126 x's the previous line; the last call types two characters and Ctrl-F adds the
    // other 124.
    readLine();
    filled = readLine();
    return 0;
  });
  EXPECT_EQ(cut, "abcde");
  EXPECT_EQ(recalled, "abcdefgh");
  EXPECT_EQ(filled, "ab" + kept.substr(2));  // Ctrl-F stops at 126 too
}

}  // namespace
}  // namespace con
