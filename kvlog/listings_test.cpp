/*
 * Checks the arithmetic of the tally listings directly and the listings themselves by their
 * screens. A listing test fills the tables of kv inside a body given to runWith, which types the
 * keys and returns the screen, the exit code and what was flushed. The number of keys decides
 * where the run stops: with none it waits at the first prompt, with one more it stands at the next
 * page or the totals box, and with enough of them the routine returns. Expected screens are lists
 * of rows, built by the helpers for full pages and for boxes drawn over them; attributes are
 * compared as one letter a cell, with a dot for the normal one.
 */
#include "kvlog/listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/testing/expect.h"
#include "kvlog/kvlog.h"
#include "kvlog/listing_figures.h"

namespace kvlog {
namespace {

using con::testing::expectScreen;
using con::testing::rowAttributes;
using con::testing::RunResult;

using Picture = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, uint32_t>>;

// The prompt takes columns 72 to 77 of row 25; the attribute string below has to keep the same 71
// cells in front and six letters for its six characters.
const std::string kSpaceRow = std::string(71, ' ') + "Space.";
const std::string kSpaceAttributes = std::string(71, '.') + "WWWWWW";
// Thirty characters from column 25, so the attribute string is 24 dots and 30 letters. A changed
// wording changes both constants.
const std::string kNextScreenRow = std::string(24, ' ') + "Press any key for next screen.";
const std::string kNextScreenAttributes = std::string(24, '.') + std::string(30, 'K');

// Runs body on a fresh state with the keys typed. The screen is the one shown at the wait
// where the keys ran out (exit 255, before the end of input is acted on), or the one the
// routine left (exit 0).
RunResult runWith(const std::string& keys, const std::function<void()>& body) {
  con::testing::Run run;
  run.keys = keys;
  RunResult result = con::testing::runProgram(run, [&](const std::vector<std::string>&) {
    // kv is global and outlives a run, so it is reset here, just before body. A test must
    // therefore fill its tables within body: whatever it set before calling runWith would be
    // wiped.
    kv = State();
    body();
    return 0;
  });
  // With the keys used up, the picture wanted is the last one flushed, at the wait itself. The
  // check for an empty list is needed because back() on an empty vector is undefined.
  if (result.exitCode == 255 && !result.flushes.empty()) result.screen = result.flushes.back();
  return result;
}

// Keeps the order given, which is the order the listings print. Only the slots of a tally are ever
// filled in these tests; its hash index stays empty, which does no harm because the listings read
// the slots alone and count nothing.
std::vector<TallySlot> slots(const Entries& entries) {
  std::vector<TallySlot> result;
  for (const auto& [name, count] : entries) result.push_back({name, count});
  return result;
}

// Calls C001, C002 ... each counted as often as its number.
std::vector<TallySlot> numberedCalls(int n) {
  std::vector<TallySlot> result;
  for (int k = 1; k <= n; ++k) {
    std::string name = std::to_string(k);
    // Pads the number to three digits: 7 gives C007 and 25 gives C025. n must stay below 1000,
    // since for a four-digit number 3 - name.size() wraps round to a huge unsigned length. The
    // count equals the number, so a misplaced entry shows in both of its parts.
    result.push_back({"C" + std::string(3 - name.size(), '0') + name, static_cast<uint32_t>(k)});
  }
  return result;
}

// Dates 01.01.92, 02.01.92 ... (28 days a month), each counted as often as its number.
std::vector<TallySlot> numberedDates(int n) {
  std::vector<TallySlot> result;
  for (int k = 1; k <= n; ++k) {
    // Both are counted from k - 1: k = 28 is 28.01, k = 29 gives day 28 % 28 + 1 = 1 and month 28
    // / 28 + 1 = 2, so 01.02, and k = 145 gives 05.06. Every date is thus different and eight
    // characters long.
    const int day = (k - 1) % 28 + 1, month = (k - 1) / 28 + 1;
    std::string date = std::string(day < 10 ? "0" : "") + std::to_string(day) + "." +
                       (month < 10 ? "0" : "") + std::to_string(month) + ".92";
    result.push_back({date, static_cast<uint32_t>(k)});
  }
  return result;
}

// The call listing in log order of the calls C001 to Cn, with the keys typed.
RunResult listNumberedCalls(const std::string& keys, int n) {
  return runWith(keys, [n] {
    kv.CallTally.slots = numberedCalls(n);
    listCallsInLogOrder();
  });
}

// The date listing of n numbered dates in a log of totalLines lines, with the keys typed.
RunResult listNumberedDates(const std::string& keys, int n, uint32_t totalLines = 0) {
  // With totalLines left at 0 the connections are 0 too. That suits the tests which stop at a
  // prompt before the box; one that looks at the box passes a real number of lines.
  return runWith(keys, [n, totalLines] {
    kv.DateTally.slots = numberedDates(n);
    kv.TotalLines = totalLines;
    listDates();
  });
}

Picture with(Picture rows, const std::string& row25) {
  // Fills a short picture up with empty rows, so that row25 always lands at index 24. A picture of
  // more than 24 rows would lose the rest here.
  rows.resize(24);
  rows.push_back(row25);
  return rows;
}

// rows with over drawn on them from row top and column left (both from 0), as a box is drawn
// over a listing: the rows are ASCII, the cells of over its characters (UTF-8 for the box).
Picture overlaid(Picture rows, std::size_t top, std::size_t left, const Picture& over) {
  const auto cells = [](const std::string& text) {
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), one for each
    // character. A box character such as ═ has three bytes but fills one cell, so size() would cut
    // away too much of the row behind the box.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  for (std::size_t i = 0; i < over.size(); ++i) {
    std::string& row = rows.at(top + i);
    // Widens a row that ends before the right edge of the box, otherwise the second substr would
    // start past its end and throw. The max keeps a longer row whole.
    row.resize(std::max(row.size(), left + cells(over[i])), ' ');
    // Cuts by byte positions, which are cells only while the row is ASCII. Once a box is drawn on
    // a row this no longer holds, so a second box cannot be laid over the same rows.
    row = row.substr(0, left) + over[i] + row.substr(left + cells(over[i]));
  }
  return rows;
}

// ---------------------------------------------------------------------------------------
// The share of a frequency and the connection count

TEST(FormatShare, TwoDecimalsWithTheThirdRaisingTheSecond) {
  // Each case aims at one step of formatShare. For 1 of 800 the share is 0.125, its thousandths
  // are 125, and the final 5 raises 12 hundredths to 13. For 7 of 224 the thousandths are cut to
  // 3124, and the final 4 leaves 3.12. The count of 4000000000 needs 64-bit hundredths, and its
  // text is longer than five characters, so no blanks are put in front.
  static const struct {
    uint32_t count, connections;
    const char* share;
  } kCases[] = {
      {1, 800, " 0.13"},    // 0.125 exactly: "%.2f" would give 0.12
      {799, 800, "99.88"},  // 99.875
      {30, 120, "25.00"},   // no leading blank at five characters
      {800, 800, "100.00"},
      {7, 224, " 3.12"},  // the double is 3.1249999999999996: its third decimal is 4
      {3, 100, " 3.00"},
      {1, 8, "12.50"},
      {0, 800, " 0.00"},
      {1, 65535, " 0.00"},  // 0.0015...
      {3, 1, "300.00"},     // more entries than counted connections
      {4000000000u, 1, "400000000000.00"},
      {1, 0, " 0.00"},  // no connections: no division by zero
      {0, 0, " 0.00"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(formatShare(c.count, c.connections), c.share) << c.count << " of " << c.connections;
}

TEST(FormatShare, AllConnectionsOnOneFrequencyIsAHundred) {
  // Dividing a number by its own hundredth may give a double just below 100. Its thousandths are
  // then cut to 99999, and the final 9 raises 9999 hundredths to 10000, so the text is still
  // 100.00. The range covers many different roundings of the divisor; the assertion ends the test
  // at the first number that fails.
  for (uint32_t connections = 1; connections <= 70000; ++connections)
    ASSERT_EQ(formatShare(connections, connections), "100.00") << connections;
}

TEST(ConnectionCount, AllButTheFiveHeadLinesAndNeverBelowZero) {
  static const struct {
    uint32_t totalLines, connections;
  } kCases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 1}, {805, 800}, {70005, 70000}};
  // The cases round 5 matter most: the subtraction is unsigned, so 4 - 5 without the comparison
  // would give 4294967295 connections.
  for (const auto& c : kCases)
    EXPECT_EQ(connectionCount(c.totalLines), c.connections) << c.totalLines;
}

// ---------------------------------------------------------------------------------------
// The call listings

const Picture kCalls168 = {
    "  C001   1   C025   25  C049   49  C073   73  C097   97  C121   121 C145   145",
    "  C002   2   C026   26  C050   50  C074   74  C098   98  C122   122 C146   146",
    "  C003   3   C027   27  C051   51  C075   75  C099   99  C123   123 C147   147",
    "  C004   4   C028   28  C052   52  C076   76  C100   100 C124   124 C148   148",
    "  C005   5   C029   29  C053   53  C077   77  C101   101 C125   125 C149   149",
    "  C006   6   C030   30  C054   54  C078   78  C102   102 C126   126 C150   150",
    "  C007   7   C031   31  C055   55  C079   79  C103   103 C127   127 C151   151",
    "  C008   8   C032   32  C056   56  C080   80  C104   104 C128   128 C152   152",
    "  C009   9   C033   33  C057   57  C081   81  C105   105 C129   129 C153   153",
    "  C010   10  C034   34  C058   58  C082   82  C106   106 C130   130 C154   154",
    "  C011   11  C035   35  C059   59  C083   83  C107   107 C131   131 C155   155",
    "  C012   12  C036   36  C060   60  C084   84  C108   108 C132   132 C156   156",
    "  C013   13  C037   37  C061   61  C085   85  C109   109 C133   133 C157   157",
    "  C014   14  C038   38  C062   62  C086   86  C110   110 C134   134 C158   158",
    "  C015   15  C039   39  C063   63  C087   87  C111   111 C135   135 C159   159",
    "  C016   16  C040   40  C064   64  C088   88  C112   112 C136   136 C160   160",
    "  C017   17  C041   41  C065   65  C089   89  C113   113 C137   137 C161   161",
    "  C018   18  C042   42  C066   66  C090   90  C114   114 C138   138 C162   162",
    "  C019   19  C043   43  C067   67  C091   91  C115   115 C139   139 C163   163",
    "  C020   20  C044   44  C068   68  C092   92  C116   116 C140   140 C164   164",
    "  C021   21  C045   45  C069   69  C093   93  C117   117 C141   141 C165   165",
    "  C022   22  C046   46  C070   70  C094   94  C118   118 C142   142 C166   166",
    "  C023   23  C047   47  C071   71  C095   95  C119   119 C143   143 C167   167",
    "  C024   24  C048   48  C072   72  C096   96  C120   120 C144   144 C168   168",
};

// The box over the listing, and the cell right of it cleared.
const Picture kCalls168WithBox = overlaid(kCalls168, 9, 21,
                                          {
                                              "╔══════════════════════════════════╗ ",
                                              "║       Total of 168 calls.        ║ ",
                                              "║           Press a key.           ║ ",
                                              "╚══════════════════════════════════╝ ",
                                          });

TEST(CallListing, EmptyTableShowsOnlySpaceThenTheBoxWithNoCalls) {
  RunResult waiting = runWith("", listCallsInLogOrder);
  EXPECT_EQ(waiting.exitCode, 255);
  expectScreen(waiting.screen, with({}, kSpaceRow));
  EXPECT_EQ(rowAttributes(waiting.screen, 24), kSpaceAttributes);

  // The blank answers the Space prompt, and the run then stops at the box because no key is left
  // for it. Unlike the date listing, this one shows its box for an empty table too: it only prints
  // the total and divides by nothing.
  RunResult box = runWith(" ", listCallsInLogOrder);
  expectScreen(box.screen, {
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "                     ╔══════════════════════════════════╗",
                               "                     ║       Total of 0 calls.          ║",
                               "                     ║           Press a key.           ║",
                               "                     ╚══════════════════════════════════╝",
                           });
  // Rows count from 0 here, so 9 to 12 are screen rows 10 to 13. The 36 cells are the 34 inside
  // and the two borders. The total is written after the frame, through a smaller window, and must
  // still be in reverse video: the normal attribute comes back only when the box is closed.
  for (int y = 9; y <= 12; ++y)
    EXPECT_EQ(rowAttributes(box.screen, y), std::string(21, '.') + std::string(36, 'R')) << y;
}

TEST(CallListing, AKeyAtTheBoxReturnsWithTheFullWindowAndKeyCharO) {
  uint8_t keyChar = 0;
  // The blank passes the Space prompt and Esc answers the box, so the routine returns and the exit
  // code is 0. Esc differs from the expected 'o' on purpose: it shows that closing the box
  // overwrites the key that was read.
  RunResult done = runWith(" \x1b", [&] {
    kv.CallTally.slots = numberedCalls(3);
    listCallsInLogOrder();
    keyChar = kv.KeyChar;
  });
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(keyChar, 'o');
  EXPECT_EQ(done.screen.window(), con::Rect{});
}

TEST(CallListing, SearchCallsStandInReverseVideoAndCaseCounts) {
  RunResult result = runWith("", [] {
    kv.CallTally.slots = slots({{"DL1ABC", 3}, {"dl1abc", 1}, {"PA3X", 12}, {"ON4AB", 7}});
    // Adds C005 to C025, 21 calls, to the four above. That makes 25 entries, one more than a
    // column holds, so the last one opens the second column at column 14.
    for (TallySlot& slot : numberedCalls(25))
      if (slot.count > 4) kv.CallTally.slots.push_back(slot);
    kv.SearchCallList[0] = "DL1ABC";
    // The listing fills a name up to six characters before it looks for it in the search list, and
    // the comparison is exact. An entry must therefore carry its blanks: "PA3X" without them would
    // not match.
    kv.SearchCallList[1] = "PA3X  ";
    kv.SearchCallList[2] = "PA3X  ";  // twice in the list, written once
    listCallsInLogOrder();
  });
  Picture picture = {
      "  DL1ABC 3   C025   25",  // the 25th call opens the second column
      "  dl1abc 1",
      "  PA3X   12",  // a 4-character call: two blanks fill it out, one separates
      "  ON4AB  7",
  };
  // Rows 5 to 24: the four calls above fill the first rows, so each call from C005 on stands in
  // the row of its own number.
  for (int k = 5; k <= 24; ++k)
    picture.push_back("  C0" + std::to_string(k / 10) + std::to_string(k % 10) + "   " +
                      std::to_string(k));
  expectScreen(result.screen, with(picture, kSpaceRow));
  // Reverse video covers the name, the blank and the count of a search call, here eight cells from
  // column 3. An ordinary call has only its count bright: C025 starts at column 14, so the two
  // digits stand in columns 21 and 22.
  EXPECT_EQ(rowAttributes(result.screen, 0), "..RRRRRRRR..........BB");
  EXPECT_EQ(rowAttributes(result.screen, 1), ".........B");
  EXPECT_EQ(rowAttributes(result.screen, 2), "..RRRRRRRRR");
  EXPECT_EQ(rowAttributes(result.screen, 3), ".........B");
}

// Seven columns of 24 make 168. The last column starts at 69, and the next would start at 80,
// beyond the limit of 77; but that is tested only when another entry comes, so an exactly full
// page goes straight to the Space prompt.
TEST(CallListing, OneFullScreenHasNoPagePrompt) {
  RunResult waiting = listNumberedCalls("", 168);
  expectScreen(waiting.screen, with(kCalls168, kSpaceRow));
  EXPECT_EQ(rowAttributes(waiting.screen, 0),
            ".........B..........BB.........BB.........BB.........BB.........BBB........BBB");

  RunResult box = listNumberedCalls(" ", 168);
  expectScreen(box.screen, kCalls168WithBox);
  // The box over the listing, and column 58 beside it blank in the normal attribute.
  EXPECT_EQ(rowAttributes(box.screen, 9),
            ".........BB.........B" + std::string(36, 'R') + ".......BBB........BBB");
  EXPECT_EQ(rowAttributes(box.screen, 10),
            ".........BB.........B" + std::string(36, 'R') + ".......BBB........BBB");
}

TEST(CallListing, The169thCallComesAfterThePagePromptOnACleanScreen) {
  RunResult prompt = listNumberedCalls("", 169);
  expectScreen(prompt.screen, with(kCalls168, kNextScreenRow));
  EXPECT_EQ(rowAttributes(prompt.screen, 24), kNextScreenAttributes);

  RunResult next = listNumberedCalls("x", 169);
  expectScreen(next.screen, with({"  C169   169"}, kSpaceRow));

  // One key for the page prompt and a blank for the Space prompt lead to the box. Its total counts
  // the calls of both pages, not those of the last one.
  RunResult box = listNumberedCalls("x ", 169);
  EXPECT_EQ(con::testing::rowText(box.screen, 10),
            "                     ║       Total of 169 calls.        ║");
}

// PgDn, an arrow or F1 arrive as 0 and a scan code: one key, one page, never two.
TEST(CallListing, AKeyWithoutACharacterTurnsOnePage) {
  // The last three are escape sequences of several bytes. Were their bytes taken as separate keys,
  // the first would turn the page and the next would answer the prompt after it.
  for (const char* key : {"x", "\x1b[6~", "\x1b[A", "\x1bOP"}) {
    SCOPED_TRACE(key);
    // With 400 calls the second page is full as well (169 to 336) and waits at a page prompt of
    // its own. A key that turned two pages would show C337 at the top and the Space prompt below.
    RunResult next = listNumberedCalls(key, 400);
    EXPECT_EQ(con::testing::rowText(next.screen, 0).substr(0, 12), "  C169   169");
    EXPECT_EQ(con::testing::rowText(next.screen, 24), kNextScreenRow);
  }
}

TEST(CallListing, TheSortedListingReadsTheSortedTable) {
  static const struct {
    void (*routine)();
    const char* first;
    const char* second;
  } kCases[] = {
      {listCallsInLogOrder, "  ZZ9Z   2", "  AA1A   1"},
      {listCallsSorted, "  AA1A   1", "  ZZ9Z   2"},
  };
  for (const auto& c : kCases) {
    RunResult result = runWith("", [&] {
      // The same two calls stand in both tables in opposite order, so a routine that read the
      // wrong table would show its rows exchanged. The search call moves with its entry: row 0 in
      // the sorted listing, row 1 in log order.
      kv.CallTally.slots = slots({{"ZZ9Z", 2}, {"AA1A", 1}});
      kv.SortedCallTally = slots({{"AA1A", 1}, {"ZZ9Z", 2}});
      kv.SearchCallList[0] = "AA1A  ";
      c.routine();
    });
    expectScreen(result.screen, with({c.first, c.second}, kSpaceRow));
    EXPECT_EQ(rowAttributes(result.screen, c.routine == listCallsSorted ? 0 : 1), "..RRRRRRRR");
  }
}

// ---------------------------------------------------------------------------------------
// The date listing

const Picture kDates144 = {
    "01.01.92 1   25.01.92 25  21.02.92 49  17.03.92 73  13.04.92 97  09.05.92 121",
    "02.01.92 2   26.01.92 26  22.02.92 50  18.03.92 74  14.04.92 98  10.05.92 122",
    "03.01.92 3   27.01.92 27  23.02.92 51  19.03.92 75  15.04.92 99  11.05.92 123",
    "04.01.92 4   28.01.92 28  24.02.92 52  20.03.92 76  16.04.92 100 12.05.92 124",
    "05.01.92 5   01.02.92 29  25.02.92 53  21.03.92 77  17.04.92 101 13.05.92 125",
    "06.01.92 6   02.02.92 30  26.02.92 54  22.03.92 78  18.04.92 102 14.05.92 126",
    "07.01.92 7   03.02.92 31  27.02.92 55  23.03.92 79  19.04.92 103 15.05.92 127",
    "08.01.92 8   04.02.92 32  28.02.92 56  24.03.92 80  20.04.92 104 16.05.92 128",
    "09.01.92 9   05.02.92 33  01.03.92 57  25.03.92 81  21.04.92 105 17.05.92 129",
    "10.01.92 10  06.02.92 34  02.03.92 58  26.03.92 82  22.04.92 106 18.05.92 130",
    "11.01.92 11  07.02.92 35  03.03.92 59  27.03.92 83  23.04.92 107 19.05.92 131",
    "12.01.92 12  08.02.92 36  04.03.92 60  28.03.92 84  24.04.92 108 20.05.92 132",
    "13.01.92 13  09.02.92 37  05.03.92 61  01.04.92 85  25.04.92 109 21.05.92 133",
    "14.01.92 14  10.02.92 38  06.03.92 62  02.04.92 86  26.04.92 110 22.05.92 134",
    "15.01.92 15  11.02.92 39  07.03.92 63  03.04.92 87  27.04.92 111 23.05.92 135",
    "16.01.92 16  12.02.92 40  08.03.92 64  04.04.92 88  28.04.92 112 24.05.92 136",
    "17.01.92 17  13.02.92 41  09.03.92 65  05.04.92 89  01.05.92 113 25.05.92 137",
    "18.01.92 18  14.02.92 42  10.03.92 66  06.04.92 90  02.05.92 114 26.05.92 138",
    "19.01.92 19  15.02.92 43  11.03.92 67  07.04.92 91  03.05.92 115 27.05.92 139",
    "20.01.92 20  16.02.92 44  12.03.92 68  08.04.92 92  04.05.92 116 28.05.92 140",
    "21.01.92 21  17.02.92 45  13.03.92 69  09.04.92 93  05.05.92 117 01.06.92 141",
    "22.01.92 22  18.02.92 46  14.03.92 70  10.04.92 94  06.05.92 118 02.06.92 142",
    "23.01.92 23  19.02.92 47  15.03.92 71  11.04.92 95  07.05.92 119 03.06.92 143",
    "24.01.92 24  20.02.92 48  16.03.92 72  12.04.92 96  08.05.92 120 04.06.92 144",
};

// The box stands in columns 20 to 59 and rows 10 to 14, given from 0 as 19 and 9. The blank behind
// each line is column 60, cleared because the window is one column wider than the box. A log of
// 149 lines has 144 connections, which over 144 days makes an average of 1.
const Picture kDates144WithBox = overlaid(kDates144, 9, 19,
                                          {
                                              "╔══════════════════════════════════════╗ ",
                                              "║  Total connections 144 in 144 days.  ║ ",
                                              "║     Average would be 1 per day.      ║ ",
                                              "║            Press a key.              ║ ",
                                              "╚══════════════════════════════════════╝ ",
                                          });

TEST(DateListing, EmptyTableShowsOnlySpaceAndNoBox) {
  uint8_t keyChar = 0;
  RunResult done = runWith(" ", [&] {
    // Gives 35 connections, so that the missing dates alone keep the box away. Without the early
    // return the average would divide by 0 days. KeyChar keeps the blank typed, since only the
    // closing of a box sets it to 'o'.
    kv.TotalLines = 40;
    listDates();
    keyChar = kv.KeyChar;
  });
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(keyChar, ' ');
  expectScreen(done.screen, {});
}

// Six columns of 24 make 144: they start at 1, 14, 27, 40, 53 and 66, and the page turns only when
// an entry would start beyond 66.
TEST(DateListing, OneFullScreenAndItsBox) {
  RunResult waiting = listNumberedDates("", 144, 149);
  expectScreen(waiting.screen, with(kDates144, kSpaceRow));

  RunResult box = listNumberedDates(" ", 144, 149);
  expectScreen(box.screen, kDates144WithBox);
  // Column 60 beside the box is blank in the normal attribute.
  EXPECT_EQ(rowAttributes(box.screen, 9),
            ".........BB........" + std::string(40, 'R') + "..BBB..........BBB");
  EXPECT_EQ(rowAttributes(box.screen, 13),
            ".........BB........" + std::string(40, 'R') + "..BBB..........BBB");
}

TEST(DateListing, The145thDateComesAfterThePagePromptAtColumnOne) {
  RunResult prompt = listNumberedDates("", 145);
  expectScreen(prompt.screen, with(kDates144, kNextScreenRow));
  EXPECT_EQ(rowAttributes(prompt.screen, 24), kNextScreenAttributes);

  // The date listing starts its columns at 1 and the call listings at 3, so listDates sets the
  // column again after each page turn. An entry out of place here would mean that this step was
  // lost.
  RunResult next = listNumberedDates("\r", 145);
  expectScreen(next.screen, with({"05.06.92 145"}, kSpaceRow));
  EXPECT_EQ(rowAttributes(next.screen, 0), ".........BBB");
}

TEST(DateListing, TheBoxGivesConnectionsDaysAndTheAverage) {
  static const struct {
    uint32_t totalLines;
    const char* totals;
    const char* average;
  } kCases[] = {
      {15, "                   ║  Total connections 10 in 3 days.     ║",
       "                   ║     Average would be 3 per day.      ║"},
      // A log of three or five lines has no connections: no wrapped count, no division by 0.
      {3, "                   ║  Total connections 0 in 3 days.      ║",
       "                   ║     Average would be 0 per day.      ║"},
      {5, "                   ║  Total connections 0 in 3 days.      ║",
       "                   ║     Average would be 0 per day.      ║"},
  };
  for (const auto& c : kCases) {
    RunResult box = runWith(" ", [&] {
      // The days are the number of entries, not the sum of their counts. With 15 lines that is 10
      // connections in 3 days, and 10 / 3 gives 3 with the remainder dropped.
      kv.DateTally.slots = slots({{"01.03.92", 5}, {"02.03.92", 3}, {"04.03.92", 2}});
      kv.TotalLines = c.totalLines;
      listDates();
    });
    EXPECT_EQ(box.exitCode, 255) << c.totalLines;
    expectScreen(box.screen, {
                                 "01.03.92 5",
                                 "02.03.92 3",
                                 "04.03.92 2",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "                   ╔══════════════════════════════════════╗",
                                 c.totals,
                                 c.average,
                                 "                   ║            Press a key.              ║",
                                 "                   ╚══════════════════════════════════════╝",
                             });
  }
  uint8_t keyChar = 0;
  // The blank ends the listing and q closes the box. KeyChar must then be 'o', not the q just
  // read, and the window the full screen again.
  RunResult done = runWith(" q", [&] {
    kv.DateTally.slots = slots({{"01.03.92", 1}});
    listDates();
    keyChar = kv.KeyChar;
  });
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(keyChar, 'o');
  EXPECT_EQ(done.screen.window(), con::Rect{});
}

// ---------------------------------------------------------------------------------------
// The frequency listing

TEST(FrequencyListing, CountsAndSharesWithTheirAttributes) {
  RunResult waiting = runWith("", [] {
    kv.FrequencyTally.slots = slots({{"144.675", 1}, {"438.300", 799}, {"433.500", 800}});
    // 805 lines are 800 connections, the figure each count is measured against. The three counts
    // together exceed it, which does not matter: every row works out its share alone.
    kv.TotalLines = 805;
    listFrequencies();
  });
  expectScreen(waiting.screen, with(
                                   {
                                       "On qrg 144.675  1    connections   0.13 %.",
                                       "On qrg 438.300  799  connections  99.88 %.",
                                       "On qrg 433.500  800  connections  100.00 %.",
                                   },
                                   kSpaceRow));
  // The two blanks before the count are written after high intensity is switched on, so they count
  // as bright: three cells for 1 and five for 799 or 800. The share starts at column 35 with eight
  // bright cells, or nine for 100.00, which is one character longer.
  EXPECT_EQ(rowAttributes(waiting.screen, 0),
            std::string(14, '.') + "BBB" + std::string(17, '.') + std::string(8, 'B'));
  EXPECT_EQ(rowAttributes(waiting.screen, 2),
            std::string(14, '.') + "BBBBB" + std::string(15, '.') + std::string(9, 'B'));
  EXPECT_EQ(rowAttributes(waiting.screen, 24), kSpaceAttributes);

  uint8_t keyChar = 0;
  // A single blank is enough to return, since this listing has no totals box. KeyChar therefore
  // stays the blank and is not set to 'o'.
  RunResult done = runWith(" ", [&] {
    kv.FrequencyTally.slots = slots({{"144.675", 1}});
    listFrequencies();
    keyChar = kv.KeyChar;
  });
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(keyChar, ' ');
}

TEST(FrequencyListing, ACountThatReachesColumn22PushesTheRestOfItsRow) {
  RunResult result = runWith("", [] {
    // After a name of seven characters the count starts at column 17. 99999 leaves the cursor at
    // 22, which still fits the fixed column. 100000 leaves it at 23, so "connections" moves to 24
    // and the share, always 13 further on, to 37. The last row shows that the shift is worked out
    // anew for each row.
    kv.FrequencyTally.slots = slots({
        {"144.650", 99999},    // ends in column 21: today's columns 22 and 35
        {"144.675", 100000},   // column 22: "connections" one blank after it
        {"433.500", 1234567},  //
        {"7.0", 123456},       // six digits that end in column 18 fit
        {"438.300", 1},        // a short row after a long one
    });
    // 2000000 connections keep the shares below 100. For 99999 the share is 4.99995: its
    // thousandths are cut to 4999, and the final 9 raises it to 5.00, the same text as for 100000.
    kv.TotalLines = 5 + 2000000;
    listFrequencies();
  });
  expectScreen(result.screen, with(
                                  {
                                      "On qrg 144.650  99999connections   5.00 %.",
                                      "On qrg 144.675  100000 connections   5.00 %.",
                                      "On qrg 433.500  1234567 connections  61.73 %.",
                                      "On qrg 7.0  123456   connections   6.17 %.",
                                      "On qrg 438.300  1    connections   0.00 %.",
                                  },
                                  kSpaceRow));
  EXPECT_EQ(rowAttributes(result.screen, 1), std::string(14, '.') + std::string(8, 'B') +
                                                 std::string(14, '.') + std::string(8, 'B'));
}

// Their columns stand 11 and 13 apart on purpose: a fifth digit goes under the next column.
TEST(CallAndDateListings, KeepTheirGridForFiveDigitCounts) {
  RunResult calls = runWith("", [] {
    kv.CallTally.slots = numberedCalls(25);
    // The count starts at column 10 and the next column at 14, which leaves room for four digits.
    // The 5 of 12345 lands on column 14 and is overwritten when C025 is drawn later. In the date
    // listing the same columns meet, with the same result.
    kv.CallTally.slots[0].count = 12345;
    listCallsInLogOrder();
  });
  EXPECT_EQ(con::testing::rowText(calls.screen, 0), "  C001   1234C025   25");
  RunResult dates = runWith("", [] {
    kv.DateTally.slots = numberedDates(25);
    kv.DateTally.slots[0].count = 12345;
    listDates();
  });
  EXPECT_EQ(con::testing::rowText(dates.screen, 0), "01.01.92 123425.01.92 25");
}

TEST(FrequencyListing, ALogWithoutConnectionsShowsZeroShares) {
  // All three lengths give 0 connections, so formatShare answers 0.00 without dividing. The count
  // itself, 2, is still shown as it is.
  for (uint32_t totalLines : {0u, 3u, 5u}) {
    RunResult result = runWith("", [&] {
      kv.FrequencyTally.slots = slots({{"144.675", 2}});
      kv.TotalLines = totalLines;
      listFrequencies();
    });
    expectScreen(result.screen, with({"On qrg 144.675  2    connections   0.00 %."}, kSpaceRow));
  }
}

TEST(FrequencyListing, MoreThan24FrequenciesPageAndStartAgainAtRowOne) {
  // Called inside each body, after runWith has reset kv; run once in front of both, its entries
  // would be gone. The 25 frequencies are one more than the 24 rows of a page.
  const auto setUp = [] {
    for (uint32_t k = 1; k <= 25; ++k)
      kv.FrequencyTally.slots.push_back({std::to_string(140 + k) + ".000", k});
    kv.TotalLines = 5 + 325;  // the counts 1 to 25 add up to 325
  };
  RunResult prompt = runWith("", [&] {
    setUp();
    listFrequencies();
  });
  EXPECT_EQ(con::testing::rowText(prompt.screen, 0), "On qrg 141.000  1    connections   0.31 %.");
  EXPECT_EQ(con::testing::rowText(prompt.screen, 23), "On qrg 164.000  24   connections   7.38 %.");
  EXPECT_EQ(con::testing::rowText(prompt.screen, 24), kNextScreenRow);
  EXPECT_EQ(rowAttributes(prompt.screen, 24), kNextScreenAttributes);

  RunResult next = runWith("x", [&] {
    setUp();
    listFrequencies();
  });
  // Entry 25 gives row (25 - 1) % 24 + 1 = 1, so the page turns and the row starts at the top
  // again. Its share is 25 of 325, 7.692 per cent, shown as 7.69.
  expectScreen(next.screen, with({"On qrg 165.000  25   connections   7.69 %."}, kSpaceRow));
}

TEST(FrequencyListing, EmptyTableShowsOnlySpace) {
  // With no entry the loop never asks for a new page, so the Space prompt is the only text, and
  // the run stops there for want of a key.
  RunResult result = runWith("", listFrequencies);
  expectScreen(result.screen, with({}, kSpaceRow));
}

}  // namespace
}  // namespace kvlog
