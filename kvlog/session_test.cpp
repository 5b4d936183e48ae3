// Whole sessions on the headless backend: start-up, the load screen, the menu, item 6, quit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"
#include "kvlog/kvlog.h"
#include "kvlog/menu.h"
#include "kvlog/paths.h"
#include "kvlog/test_fixtures.h"

namespace kvlog {
namespace {

using con::testing::expectScreen;
using con::testing::rowAttributes;
using con::testing::RunResult;
using fixtures::entryLine;
using Picture = std::vector<std::string>;

// The help, the refusal and a confirmed quit end with this row. The two start-up failures, no
// KVDIR and no log, end without it.
const char* const kCredit = "KVlog (C) 1992 KVcrew.";

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// A log of 45 lines (2790 bytes): the heading and 40 entries of four calls.
std::string exampleLog() {
  // The calls take turns through i % 4, so each gets 10 of the 40 entries and the tally ends with
  // four names. The file's 2790 bytes show on the load screen as 2 Kb, a whole number rounded
  // down.
  const char* calls[] = {"PA3ABC-1", "ON4XY", "DB0ID-2", "G4KV"};
  std::string log = fixtures::heading();
  for (int i = 0; i < 40; ++i) log += entryLine("01/02/92", "144.650", '<', calls[i % 4]) + "\r\n";
  return log;
}

// Gives the twelve rows of the menu. Only the first varies, with the path. The prompt is the last
// row, so a test can add to back() for text typed after it, or push rows for what appears below.
// The strings must match the program's output letter for letter, spelling included.
Picture menuPicture(const std::string& firstRow) {
  return {firstRow,
          "",
          "1 = All calls by connect.",
          "2 = All calls sorted on screen.",
          "3 = All dates on screen.",
          "4 = Frequency use on screen.",
          "5 = Add calls for searching.",
          "6 = Read new or other logfile.",
          "7 = Searching on one item (call/freq/date)",
          "0 = Quit.",
          "",
          "Make youre choice..........."};
}

// The path is set flush right, to end in column 79: 7 blanks, 13 for the title, 35 blanks, 12 for
// "File is now " and 12 for the path add up to 79. A longer path therefore needs fewer blanks in
// the middle.
const std::string kMenuTop =
    spaces(7) + "Options......" + spaces(35) + "File is now C:\\KV\\LOG.KV";

// One PC with its disk and environment, on which the program can be run several times. The run
// keeps a pointer to the fs beside it, so a copied Session would still use the files of the one it
// was copied from.
struct Session {
  Session() {
    run.env = {{"KVDIR", "C:\\KV"}};
    run.files = &fs;
  }
  // Replaces the keys and arguments but keeps the environment and files, so a second call starts
  // the program afresh on the same disk. That is why key scripts for the menu begin with a blank:
  // it answers "Any key" on the load screen before the first menu key.
  RunResult go(const std::string& keys, const std::vector<std::string>& args = {}) {
    run.keys = keys;
    run.args = args;
    return con::testing::runProgram(run, kvlogMain);
  }
  con::FakeFileSystem fs;
  con::testing::Run run;
};

// The screen at the last key wait: the end of the scripted keys stops the run there
// (and writes "^C" after it, which the final screen shows).
const con::Screen& atLastWait(const RunResult& r) {
  EXPECT_FALSE(r.flushes.empty());
  // The reference points into r, so it holds only until r is assigned the result of another run.
  return r.flushes.back();
}

// With no keys scripted, the run stops at the first wait, which leaves the finished load screen as
// the last picture flushed.
TEST(Session, LoadScreen) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string callsRow, callsAttributes;
  };
  // An attribute string has one letter per cell, with normal cells as dots and none at the end of
  // the row. The heading and " : " fill 31 cells. Each call is then bright over its full six
  // cells, padding included, so "?" gives six B although its text is one character.
  const Case cases[] = {
      {"no search calls", {}, "Checking following callsigns : None.", ""},
      {"search calls",
       {"pa3abc", "on4xy", "?"},
       "Checking following callsigns : PA3ABC : ON4XY  : ?",
       std::string(31, '.') + "BBBBBB...BBBBBB...BBBBBB"},
  };
  for (const Case& c : cases) {
    Session s;
    s.fs.addFile("/KV/LOG.KV", exampleLog());
    const RunResult r = s.go("", c.args);
    EXPECT_EQ(r.exitCode, 255) << c.what;  // the keys ended at "Any key"
    const con::Screen& screen = atLastWait(r);
    expectScreen(screen,
                 {
                     spaces(10) + "One moment please.......reading your logfile and counting.",
                     "",
                     spaces(22) + "Filesize C:\\KV\\LOG.KV = 2 Kb",
                     "",
                     c.callsRow,
                     "",
                     "\u2666",
                     "",
                     "Any key......",
                 });
    // The 31 normal cells are 22 blanks and "Filesize ". The 12 characters of the path are bright,
    // then " = " is normal and the digit bright again. " Kb" is normal and so drops off the end.
    EXPECT_EQ(rowAttributes(screen, 2), std::string(31, '.') + std::string(12, 'B') + "...B")
        << c.what;
    EXPECT_EQ(rowAttributes(screen, 4), c.callsAttributes) << c.what;
    EXPECT_EQ(rowAttributes(screen, 6), "B") << c.what;
    EXPECT_FALSE(screen.cursorVisible()) << c.what;
  }
}

// One argument more than the list can hold: it must still be counted, but be neither stored nor
// shown.
TEST(Session, ThirtyOneArgumentsListThirty) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  std::vector<std::string> args;
  std::string listed = "Checking following callsigns";
  for (int i = 1; i <= 31; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "c%02d", i);
    args.push_back(call);
    // Builds the unwrapped text from the 30 calls that fit. Each adds nine characters: " : " and
    // the call in capitals, padded to six, such as "C01   ".
    if (i <= 30) listed += " : C" + std::string(call + 1) + "   ";
  }
  const RunResult r = s.go("", args);
  EXPECT_EQ(kv.ArgumentCount, 31u);
  // Index 29 is the thirtieth call. The thirty-first raised the count above but did not replace
  // this one.
  EXPECT_EQ(kv.SearchCallList[29], "C30   ");
  // The list wraps over four rows, and stops at the thirtieth call.
  const Picture rows = con::testing::screenText(atLastWait(r));
  std::size_t row = 4;
  // Cuts the text into screen rows of 80. It has 28 + 30 * 9 = 298 characters, which makes rows of
  // 80, 80, 80 and 58, so the index runs from 4 to 8. Blanks at a row's end are removed because
  // the screen text comes without them.
  for (std::size_t at = 0; at < listed.size(); at += 80, ++row) {
    std::string expected = listed.substr(at, 80);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(rows[row], expected) << "row " << row + 1;
  }
  EXPECT_EQ(row, 8u);
  // The row after the list is empty, so no thirty-first call spilled over.
  EXPECT_EQ(rows[row], "");
}

TEST(Session, RejectedLogStillLoads) {
  Session s;
  // The heading is five lines, so with seven bad lines and one proper entry the file has 12. The
  // good line at the end is there to show that it is not tallied once the log has been rejected.
  std::string log = fixtures::heading();
  for (int i = 0; i < 7; ++i) log += "bad line\r\n";
  log += entryLine("01/02/92") + "\r\n";
  s.fs.addFile("/KV/LOG.KV", log);
  RunResult r = s.go("");
  expectScreen(atLastWait(r),
               {
                   spaces(10) + "One moment please.......reading your logfile and counting.",
                   "",
                   spaces(22) + "Filesize C:\\KV\\LOG.KV = 0 Kb",
                   "",
                   "Checking following callsigns : None.",
                   "",
                   "",
                   "",
                   "This does not look like a valid logfile !",
                   "",
                   "",
                   "Any key......",
               });
  EXPECT_EQ(atLastWait(r).bellCount(), 1u);
  // The bad log does not end the program: a key leads on to the normal menu.
  r = s.go(" ");
  expectScreen(atLastWait(r), menuPicture(kMenuTop));
  // All 12 lines were counted, yet no call was, not even that of the proper entry at the end.
  EXPECT_EQ(kv.TotalLines, 12u);
  EXPECT_TRUE(kv.CallTally.slots.empty());
  EXPECT_EQ(kv.CallCount, 0u);
}

// A read that fails part-way is said after the marks, and what was read before stays counted.
TEST(Session, ReadErrorAtTheLoad) {
  struct Case {
    const char* what;
    std::string keys, waitRow;
  };
  // The closing prompt tells the two loads apart: six dots after "Any key" at start-up, seven when
  // item 6 did the loading.
  const Case cases[] = {
      {"start-up", "", "Any key......"},
      {"item 6", " 6c:\\kv\\log.kv\r", "Any key......."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.fs.addFile("/KV/LOG.KV", exampleLog());
    // 32 lines of 62 bytes come (one mark), then the disk fails.
    s.fs.limitReads(16 * 62);
    // From the menu, the first load has read the whole log in four reads, the end's included.
    s.fs.failOn(con::FakeFileSystem::Op::Read, EIO, c.keys.empty() ? 2 : 4 + 2);
    const RunResult r = s.go(c.keys);
    expectScreen(atLastWait(r),
                 {
                     spaces(10) + "One moment please.......reading your logfile and counting.",
                     "",
                     spaces(22) + "Filesize C:\\KV\\LOG.KV = 2 Kb",
                     "",
                     "Checking following callsigns : None.",
                     "",
                     "\u2666",
                     "",
                     "Unable to read C:\\KV\\LOG.KV !",
                     "",
                     "",
                     c.waitRow,
                 });
    EXPECT_EQ(atLastWait(r).bellCount(), 1u);
    EXPECT_EQ(kv.TotalLines, 32u);
    // The failed load must still close its file: the program's handle is back to -1 and the disk
    // counts none open.
    EXPECT_EQ(kv.LogFile, -1);
    EXPECT_EQ(s.fs.openHandles(), 0);
  }
}

// KVDIR is kept whole, however long: the screen shows what its rows have room for.
TEST(Session, LongKvdir) {
  // Adds 41 characters at a time until there are at least 300: 3 + 8 * 41 = 331. The path is made
  // of many short directory names, so that its total length is what is tested.
  std::string kvdir = "/kv";
  while (kvdir.size() < 300) kvdir += "/" + std::string(40, 'd');
  Session s;
  s.run.env["KVDIR"] = kvdir;
  s.fs.addFile(kvdir + "/LOG.KV", exampleLog());
  RunResult r = s.go("");
  // The program joins the name with a backslash and shows the path in capitals, cut to kPathMax
  // characters. The cut concerns the display alone: the 45 lines counted below show that the file
  // was opened by its full path.
  std::string shown = kvdir + "\\LOG.KV";
  upcaseText(shown);
  shown.resize(kPathMax);
  // Too long for its column, the line starts on row 2 and wraps.
  const Picture rows = con::testing::screenText(atLastWait(r));
  EXPECT_EQ(rows[1] + rows[2] + rows[3] + rows[4], "Filesize " + shown + " = 2 Kb");
  EXPECT_EQ(kv.TotalLines, 45u);
  // Beyond what the host takes: the no-log end.
  Session tooLong;
  tooLong.run.env["KVDIR"] = "/" + std::string(5000, 'k');
  r = tooLong.go("");
  EXPECT_EQ(r.exitCode, 1);
  // The message is on row index 6, not 4 as with a short path, because the size line above starts
  // one row earlier and wraps over several rows.
  EXPECT_EQ(con::testing::rowText(r.screen, 6), "Unable to find or open LOG.KV !");
}

TEST(Session, MenuShowsThePath) {
  struct Case {
    const char* what;
    std::string kvdir;
    Picture top;  // the rows above the items
  };
  // With "C:\" and "\LOG.KV" these give paths of 60 and 70 characters. The first needs 12 + 60 =
  // 72 cells and, ending in column 79, starts in column 8, on top of the title. The second needs
  // 82, more than a row, so it starts at the left of the next row and its last two characters
  // wrap.
  const std::string a50(50, 'A'), a60(60, 'A');
  const Case cases[] = {
      {"short path", "C:\\KV", {kMenuTop, ""}},
      {"60 characters cover the title",
       "C:\\" + a50,
       {spaces(7) + "File is now C:\\" + a50 + "\\LOG.KV", ""}},
      {"70 characters go below the title",
       "C:\\" + a60,
       {spaces(7) + "Options......", "File is now C:\\" + a60 + "\\LOG.", "KV", ""}},
  };
  for (const Case& c : cases) {
    Session s;
    s.run.env["KVDIR"] = c.kvdir;
    // Drops the "C:\" and names the file in small letters, so the log must be found whatever its
    // drive prefix and case.
    s.fs.addFile("/" + c.kvdir.substr(3) + "/log.kv", exampleLog());
    const RunResult r = s.go(" ");
    Picture expected = c.top;
    const Picture menu = menuPicture("");
    // Skips the menu's first row and the blank below it, since c.top brings its own, which may be
    // three or four rows.
    expected.insert(expected.end(), menu.begin() + 2, menu.end());
    expectScreen(atLastWait(r), expected);
    EXPECT_EQ(kv.CallTally.slots.size(), 4u) << c.what;
    EXPECT_EQ(kv.CallCount, 4u) << c.what;
  }
  // The path is bright, its last character in column 79.
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  const RunResult r = s.go(" ");
  // The 67 normal cells are 7 + 13 + 35 + 12: margin, title, gap and "File is now ".
  EXPECT_EQ(rowAttributes(atLastWait(r), 0), std::string(67, '.') + std::string(12, 'B'));
}

TEST(Session, MenuIgnoresOtherKeys) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  // The blank leaves the load screen. The other keys reach the menu, among them 8 and 9, Enter and
  // Escape, and none of them is an item.
  const RunResult r = s.go(" ab89\r\x1b");
  Picture expected = menuPicture(kMenuTop);
  expected.back() += "^C";  // nothing was written between the menu and the end of the keys
  expectScreen(r.screen, expected);
}

TEST(Session, ItemSixLoadsAnotherLog) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  std::string other;
  // Three entries without a heading, under a call that the first log does not have, so a tally
  // left over from that log would be noticed.
  for (int i = 0; i < 3; ++i) other += entryLine("02.01.92", "430.675", '>', "ZZ9ZZ") + "\r\n";
  s.fs.addFile("/KV/other.kv", other);

  RunResult r = s.go(" 6");
  Picture expected = menuPicture(kMenuTop);
  expected.push_back("");
  expected.push_back("Which file should I read (X is C:\\KV\\LOG.KV) ?");
  expectScreen(atLastWait(r), expected);

  // The typed path is shown in capitals and finds a file whose name is in small letters. It is two
  // characters longer than the default one, so the centred size line starts one column further
  // left, after 21 blanks instead of 22.
  r = s.go(" 6c:\\kv\\other.kv\r");
  expectScreen(atLastWait(r),
               {
                   spaces(10) + "One moment please.......reading your logfile and counting.",
                   "",
                   spaces(21) + "Filesize C:\\KV\\OTHER.KV = 0 Kb",
                   "",
                   "Checking following callsigns : None.",
                   "",
                   "",
                   "",
                   "Any key.......",
               });

  // The last blank answers "Any key" after the second load, so this run ends at the menu and the
  // state below is that of the new log.
  r = s.go(" 6c:\\kv\\other.kv\r ", {"zz9zz"});
  expectScreen(atLastWait(r), menuPicture(spaces(7) + "Options......" + spaces(33) +
                                          "File is now C:\\KV\\OTHER.KV"));
  EXPECT_TRUE(kv.UsingChosenLog);
  EXPECT_EQ(kv.ChosenLogPath, "C:\\KV\\OTHER.KV");
  // Choosing another log leaves the default path as it was, and the answer "x" can still lead back
  // to it.
  EXPECT_EQ(kv.DefaultLogPath, "C:\\KV\\LOG.KV");
  ASSERT_EQ(kv.CallTally.slots.size(), 1u);
  EXPECT_EQ(kv.CallTally.slots[0].name, "ZZ9ZZ");
  EXPECT_EQ(kv.CallTally.slots[0].count, 3u);
  EXPECT_EQ(kv.TotalLines, 3u);
  EXPECT_EQ(kv.SearchCallList[0], "ZZ9ZZ ");  // a load leaves the search calls alone
}

TEST(Session, ItemSixAnswers) {
  struct Case {
    const char* what;
    std::string answer;
    bool using_;
    const char* chosen;
    std::size_t calls;
  };
  // The case of the letter decides: "x" stands for the default log, while "X" is taken as a file
  // name, and as there is no such file no calls are tallied. After an empty answer ChosenLogPath
  // still reads as the default path, so UsingChosenLog is what tells the first two cases apart.
  const Case cases[] = {
      {"empty answer changes nothing", "", false, "C:\\KV\\LOG.KV", 4},
      {"x loads the default log", "x", true, "C:\\KV\\LOG.KV", 4},
      {"X is a file named X", "X", true, "X", 0},
  };
  for (const Case& c : cases) {
    Session s;
    s.fs.addFile("/KV/LOG.KV", exampleLog());
    // The two blanks suit all the cases. After a load or a failed open, the first leaves that
    // screen and the menu ignores the second. After an empty answer the menu is back at once and
    // ignores both.
    s.go(" 6" + c.answer + "\r  ");
    EXPECT_EQ(kv.UsingChosenLog, c.using_) << c.what;
    EXPECT_EQ(kv.ChosenLogPath, c.chosen) << c.what;
    EXPECT_EQ(kv.CallTally.slots.size(), c.calls) << c.what;
  }
}

TEST(Session, ItemSixCannotOpen) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  s.fs.addDirectory("/KV/OLD");
  // There is no size to show, so the line stops at "=". Unlike at start-up, a log that cannot be
  // opened here does not end the program but waits for a key.
  RunResult r = s.go(" 6nofile\r");
  expectScreen(atLastWait(r),
               {
                   spaces(10) + "One moment please.......reading your logfile and counting.",
                   "",
                   spaces(25) + "Filesize NOFILE =",
                   "",
                   "Unable to find or open NOFILE !",
                   "",
                   "Press any key.....",
               });
  EXPECT_EQ(atLastWait(r).bellCount(), 1u);

  // "7" there only brings the menu back; it shows the path that failed.
  const Picture failedMenu =
      menuPicture(spaces(7) + "Options......" + spaces(41) + "File is now NOFILE");
  r = s.go(" 6nofile\r7");
  expectScreen(atLastWait(r), failedMenu);
  // The failed name stays the chosen log, and the tally and line count have been cleared, so
  // nothing of the earlier log is listed under the new name.
  EXPECT_TRUE(kv.UsingChosenLog);
  EXPECT_EQ(kv.ChosenLogPath, "NOFILE");
  EXPECT_EQ(kv.TotalLines, 0u);
  EXPECT_TRUE(kv.CallTally.slots.empty());
  EXPECT_EQ(kv.CallCount, 4u);  // kept from the last load that opened its file

  // An empty answer afterwards keeps the failed path; a directory cannot be opened either.
  r = s.go(" 6nofile\r76\r");
  expectScreen(atLastWait(r), failedMenu);
  r = s.go(" 6\\kv\\old\r");
  EXPECT_EQ(con::testing::rowText(atLastWait(r), 4), "Unable to find or open \\KV\\OLD !");
}

TEST(Session, QuitQuestion) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", exampleLog());
  RunResult r = s.go(" 0");
  Picture question = menuPicture(kMenuTop);
  question.push_back("");
  question.push_back("Are you sure [y/n] ?");
  expectScreen(atLastWait(r), question);

  // At the question, "a", "b" and the blank are ignored. "n" brings the menu back with no trace of
  // the question on it.
  r = s.go(" 0ab n");
  expectScreen(atLastWait(r), menuPicture(kMenuTop));

  // Both scripts refuse once and then agree, in small letters and in capitals. This shows that the
  // question can be asked again after a refusal.
  for (const char* keys : {" 0n0y", " 0N0x Y"}) {
    r = s.go(keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    Picture quit = menuPicture(kMenuTop);
    quit.push_back("");
    // The credit takes the place of the question, two rows below the prompt.
    quit.push_back(kCredit);
    expectScreen(r.screen, quit);
    EXPECT_TRUE(r.screen.cursorVisible()) << keys;
    // The menu fills rows 0 to 11, row 12 is blank and the credit is on row 13, so the cursor is
    // left at the start of a fresh line below it.
    EXPECT_EQ(r.screen.cursorY(), 14) << keys;
  }
}

TEST(Session, Exits) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool kvdir;
    const char* log;  // "file", "dir" or "" (none)
    int exitCode;
    Picture picture;
    unsigned bells;
  };
  const Picture help = {"", "KVlog checker by KVcrew version 1.3 January 1992.",
                        "You can give some calls as switch those will be highlighted.",
                        "During scroll pressing any key stops it and * starts it again.", kCredit};
  const Picture refusal = {"", "This is not a KVRUN utility !",
                           "And should therefore not be placed in the KVRUN directory.", kCredit};
  const Picture noLog = {spaces(10) + "One moment please.......reading your logfile and counting.",
                         "", spaces(22) + "Filesize C:\\KV\\LOG.KV =", "",
                         "Unable to find or open LOG.KV !"};
  // "?", "1" and "0" have their special meaning as the first word, whatever follows. These endings
  // come before the log is looked at: its presence changes nothing for them.
  const Case cases[] = {
      {"help", {"?"}, true, "file", 0, help, 0},
      {"help before other words", {"?", "pa3abc"}, true, "file", 0, help, 0},
      {"utility start 1", {"1"}, true, "file", 1, refusal, 0},
      {"utility start 0", {"0", "x"}, true, "file", 1, refusal, 0},
      {"no KVDIR", {}, false, "file", 1, {"", "No path to the KVDIR is assigned."}, 0},
      {"no log", {}, true, "", 1, noLog, 1},
      {"a directory is no log", {}, true, "dir", 1, noLog, 1},
  };
  for (const Case& c : cases) {
    Session s;
    if (!c.kvdir) s.run.env.clear();
    if (std::string(c.log) == "file") s.fs.addFile("/KV/LOG.KV", exampleLog());
    if (std::string(c.log) == "dir") s.fs.addDirectory("/KV/LOG.KV");
    // The keys would take a program that got as far as the menu through a normal quit, with exit
    // code 0. An exit code of 1 and the expected picture therefore show that it ended during
    // start-up.
    const RunResult r = s.go(" 0y", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    expectScreen(r.screen, c.picture);
    EXPECT_EQ(r.screen.bellCount(), c.bells) << c.what;
    EXPECT_TRUE(r.screen.cursorVisible()) << c.what;
  }
  // An empty KVDIR is a missing one.
  Session s;
  s.run.env["KVDIR"] = "";
  EXPECT_EQ(s.go("").exitCode, 1);
}

TEST(Session, Arguments) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    // Calls are stored in capitals and made exactly six characters long: "ab" gets four blanks,
    // "abcdefgh" loses "gh". Order and duplicates are kept.
    std::vector<std::string> slots;  // the filled slots
  };
  // Exit code 0 is the help. Code 1 with slots is a run that accepted its calls and then stopped
  // at the missing KVDIR; code 1 without slots is the refusal of "0" or "1". Capitals are made by
  // taking 32 from the code, also for "{~}", which becomes "[^]". "DL1\x99" and "AB" are separate
  // literals because A and B are hex digits and would otherwise be read as part of the escape.
  const Case cases[] = {
      {{"?"}, 0, {}},
      {{"1"}, 1, {}},
      {{"0"}, 1, {}},
      {{"?x"}, 1, {"?X    "}},
      {{"01"}, 1, {"01    "}},
      {{"/?"}, 1, {"/?    "}},
      {{"abcdefgh"}, 1, {"ABCDEF"}},
      {{"ab"}, 1, {"AB    "}},
      {{"{~}"}, 1, {"[^]   "}},
      {{"pa3abc", "?"}, 1, {"PA3ABC", "?     "}},
      {{"pa3abc", "1", "0", "pa3abc"}, 1, {"PA3ABC", "1     ", "0     ", "PA3ABC"}},
      // A call holds no blank: the arguments are split into words at blanks and controls.
      {{"pa3abc dl1x", "", "\tg4y"}, 1, {"PA3ABC", "DL1X  ", "G4Y   "}},
      {{"? pa3abc"}, 0, {}},
      // UTF-8 words in the PC's characters, cut at 6 characters, not bytes.
      {{"dl1öab"},
       1,
       {"DL1\x99"
        "AB"}},
      {{"dl1öabc"},
       1,
       {"DL1\x99"
        "AB"}},
      {{"été"}, 1, {"\x90T\x90   "}},
      {{"àß"}, 1, {"\x85\xe1    "}},
      // A character that the set lacks keeps its bytes and counts as one.
      {{"słoń12x"},
       1,
       {"S\xc5\x82O\xc5\x84"
        "12"}},
      {{"日本語のコールx"}, 1, {"日本語のコー"}},
      // Bytes that are not UTF-8 (Latin-1, a cut sequence) stay as they are.
      {{"k\xf6ln"}, 1, {"K\xf6LN  "}},
      {{"ab\xc3"}, 1, {"AB\xc3   "}},
  };
  for (const Case& c : cases) {
    Session s;
    s.run.env.clear();  // start-up ends at the missing KVDIR, after the arguments
    const RunResult r = s.go("", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
    // Help and refusal have no slots to compare, so only their exit codes are checked.
    if (c.exitCode != 1 || c.slots.empty()) continue;
    std::vector<std::string> filled;
    // The list has a fixed set of places and the unused ones are empty, so these are left out
    // before comparing.
    for (const std::string& slot : kv.SearchCallList) {
      if (!slot.empty()) filled.push_back(slot);
    }
    EXPECT_EQ(filled, c.slots) << c.args[0];
    EXPECT_EQ(kv.ArgumentCount, c.args.size());
  }
}

// KVDIR as UTF-8: shown in the PC's characters, and still found in whatever case the host has.
TEST(Session, NonAsciiKvdir) {
  struct Case {
    std::string kvdir, hostDirectory, shown;
    // The length is counted in screen cells, not in UTF-8 bytes. "/HOME/OP/KÖLN\LOG.KV" is 20
    // cells, so 29 - 10 = 19. With ÉTÉ it is 19 cells, half of which rounds down to 9, giving 20.
    // Ł and ź take two cells each, which makes 22 and column 18.
    std::size_t column;  // of "Filesize": 29 less half the path's length in cells
  };
  const Case cases[] = {
      {"/home/op/Köln", "/home/op/Köln", "/HOME/OP/KÖLN\\LOG.KV", 19},
      {"/home/op/été", "/home/op/ÉTÉ", "/HOME/OP/ÉTÉ\\LOG.KV", 20},
      {"/home/op/ÉTÉ", "/home/op/été", "/HOME/OP/ÉTÉ\\LOG.KV", 20},
      // Ł and ź are not in the set: their bytes stay, shown as the PC's characters of them.
      {"/home/op/Łódź", "/home/op/Łódź", "/HOME/OP/┼üóD┼║\\LOG.KV", 18},
      {"/home/op/K\xf6ln", "/home/op/K\xf6ln", "/HOME/OP/K÷LN\\LOG.KV", 19},  // Latin-1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kvdir);
    Session s;
    s.run.env["KVDIR"] = c.kvdir;
    s.fs.addFile(c.hostDirectory + "/log.kv", exampleLog());
    RunResult r = s.go("");
    EXPECT_EQ(con::testing::rowText(atLastWait(r), 2),
              spaces(c.column - 1) + "Filesize " + c.shown + " = 2 Kb");
    r = s.go(" ");
    const std::string top = con::testing::rowText(atLastWait(r), 0);
    // The text is compared from "File is now" on, since the column where it starts depends on the
    // length of the path.
    EXPECT_EQ(top.substr(top.find("File is now")), "File is now " + c.shown);
  }
  // The o-umlaut is one cell of code 153.
  Session s;
  s.run.env["KVDIR"] = "/home/op/Köln";
  s.fs.addFile("/home/op/Köln/LOG.KV", exampleLog());
  const RunResult r = s.go("");
  // The column is 18 blanks, 9 for "Filesize " and 10 for "/HOME/OP/K", so index 37 is the letter
  // after the K.
  EXPECT_EQ(atLastWait(r).at(18 + 9 + 10, 2).ch, 153);
}

TEST(Session, Utf8SearchCallIsHighlighted) {
  Session s;
  s.fs.addFile("/KV/LOG.KV", fixtures::pcLetterCallsLog());
  // The argument is turned into capitals in the PC's characters, so it matches DL1ÖAB in the log
  // but not the entry with the small ö, which is listed as a call of its own.
  const RunResult r = s.go(" 1", {"dl1öab"});
  expectScreen(atLastWait(r), {"  DL1ÖAB 2", "  DL1öAB 1", "", "", "",
                               "",           "",           "", "", "",
                               "",           "",           "", "", "",
                               "",           "",           "", "", "",
                               "",           "",           "", "", spaces(71) + "Space."});
  // After two blanks, all eight cells of the found call and its count are marked. In the row below
  // only the count, at index 9, is bright.
  EXPECT_EQ(rowAttributes(atLastWait(r), 0), "..RRRRRRRR");
  EXPECT_EQ(rowAttributes(atLastWait(r), 1), ".........B");
}

// The first screen shown with `text` on row y (0-based).
const con::Screen& shownWith(const RunResult& r, int y, const std::string& text) {
  // Searches the flushed pictures from the first on, because a prompt that is wiped after its key
  // is no longer on the final screen.
  for (const con::Screen& screen : r.flushes) {
    if (con::testing::rowText(screen, y).find(text) != std::string::npos) return screen;
  }
  // Records the failure but still returns a screen, so the checks that follow can run and report
  // too.
  ADD_FAILURE() << "never shown: " << text;
  return r.screen;
}

// The two prompts the listings share, on their own.
TEST(Prompts, WaitForSpaceAndNextScreen) {
  con::testing::Run run;
  // Three keys that must not end the wait come before the blank that does.
  run.keys = "a\r\x1b ";
  RunResult r = con::testing::runProgram(run, [](const std::vector<std::string>&) {
    // The prompt runs here without kvlogMain around it, so the state is set afresh first.
    // Returning KeyChar as the exit code shows which key ended the wait.
    kv = State{};
    con::write("listing");
    waitForSpace();
    return static_cast<int>(kv.KeyChar);
  });
  EXPECT_EQ(r.exitCode, ' ');
  const con::Screen& waiting = shownWith(r, 24, "Space.");
  EXPECT_EQ(con::testing::rowText(waiting, 24), spaces(71) + "Space.");
  EXPECT_EQ(rowAttributes(waiting, 24), std::string(71, '.') + "WWWWWW");
  // The prompt has been wiped and the listing left in place, and the colour is back to normal for
  // whatever is written next.
  expectScreen(r.screen, {"listing"});
  EXPECT_EQ(r.screen.attribute(), r.screen.normalAttribute());

  // Unlike the wait for a blank, this prompt accepts an ordinary letter at once.
  run.keys = "q";
  r = con::testing::runProgram(run, [](const std::vector<std::string>&) {
    kv = State{};
    con::write("page one");
    nextScreen();
    return static_cast<int>(kv.KeyChar);
  });
  EXPECT_EQ(r.exitCode, 'q');
  const con::Screen& prompt = shownWith(r, 24, "Press any key");
  EXPECT_EQ(con::testing::rowText(prompt, 24), spaces(24) + "Press any key for next screen.");
  EXPECT_EQ(rowAttributes(prompt, 24), std::string(24, '.') + std::string(30, 'K'));
  // The whole page is gone, not just the prompt, and the listing position is back at column 3 of
  // row 1, ready for the next page.
  expectScreen(r.screen, {});
  EXPECT_EQ(kv.ListColumn, 3);
  EXPECT_EQ(kv.ListRow, 1);
}

}  // namespace
}  // namespace kvlog
