// kvlog's menu items 1 to 5 in a terminal, on the example log, started with the search calls
// PA9CI and db1hu: the listings, their boxes and attributes, and the search-call editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rig/tmux.h"

namespace {

using Picture = std::vector<std::string>;

// The 71 blanks put "Space." in columns 72 to 77, the same cells that expectBlinkingSpace checks.
const std::string kSpaceRow = std::string(71, ' ') + "Space.";

// Each test runs on a fixture of its own, so it gets a fresh kvlog and a search call added in one
// test can't reach another. A test types a menu digit, waits for a text that belongs to the new
// screen, then takes one capture and makes its checks on that. Without the wait, the capture could
// show the screen before it.
class KvlogListings : public ::testing::Test {
 protected:
  // Starts kvlog on the example log and passes the loading screen to the menu.
  void SetUp() override {
    // PA9CI and db1hu decide which entries the tests expect in reverse video. KV_SOURCE_DIR has to
    // be defined by the build. When this assertion fails, gtest doesn't run the test body.
    ASSERT_TRUE(t.start(rig::Program(rig::binary("kvlog"), {"PA9CI", "db1hu"})
                            .with("KVDIR", std::string(KV_SOURCE_DIR) + "/examples/kv")));
    ASSERT_TRUE(t.waitFor("Any key")) << t.screen().dump();
    t.type(" ");
    ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
  }

  // Rows 1 to 24 as the picture gives them (blank below it), row 25 as given.
  void expectRows(const rig::Capture& screen, const Picture& picture, const std::string& row25) {
    // Rows past the end of the picture have to be empty, so text left over from an earlier screen
    // fails the test. A picture of more than 24 rows would have its extra rows ignored.
    for (int y = 0; y < 24; ++y)
      EXPECT_EQ(screen.row(y), y < static_cast<int>(picture.size()) ? picture[y] : "")
          << "row " << y + 1 << "\n"
          << screen.dump();
    EXPECT_EQ(screen.row(24), row25) << screen.dump();
  }

  // Cells from..to (1-based columns) of a row are all reverse video, or all not.
  static void expectReverse(const rig::Capture& screen, int row, int from, int to, bool on) {
    // Rows and columns are given 1-based, as counted on the screen, while at() takes the column
    // first and both from 0. Both ends of the range are checked.
    for (int x = from; x <= to; ++x)
      EXPECT_EQ(screen.at(x - 1, row - 1).reverse, on) << "row " << row << " column " << x << "\n"
                                                       << screen.dump();
  }

  static void expectBlinkingSpace(const rig::Capture& screen) {
    // The six letters of "Space." in row 25, which is index 24.
    for (int x = 72; x <= 77; ++x) {
      EXPECT_TRUE(screen.at(x - 1, 24).blink) << "column " << x;
      EXPECT_TRUE(screen.at(x - 1, 24).bold) << "column " << x;
    }
  }

  // Needs a screen that waits for a key. A failed assertion here leaves this helper but not the
  // calling test, which goes on with its next line.
  void backToMenu() {
    t.type("x");
    ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
  }

  rig::Tmux t;
};

TEST_F(KvlogListings, CallsInLogOrderWithTheSearchCallsInReverseVideo) {
  t.type("1");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  // The calls fill the left column from top to bottom before the right one starts: 24 and 14 make
  // the 38 of the box. The counts add up to 295, the total that the dates box shows.
  expectRows(listing,
             {
                 "  SM2RTB 6   DF5POR 6",
                 "  PA6JVE 13  G5PF   3",
                 "  PA9CI  14  F9YA   3",
                 "  F3HKX  15  DK8IUD 3",
                 "  DF0YS  7   HB90AK 9",
                 "  PI2QZK 14  DL5DEE 7",
                 "  DF2QKR 12  PA3KAJ 17",
                 "  F9LOO  6   HB90CD 2",
                 "  HB99LU 12  OZ0YVB 2",
                 "  DB0JDZ 10  ON8BDY 3",
                 "  PA1LZ  8   DL5MSZ 2",
                 "  F7NOJ  4   DK5OOM 1",
                 "  OZ3TO  12  DF6MJ  2",
                 "  DB4GSR 5   HB95CP 1",
                 "  G1FQX  5",
                 "  PA7GO  12",
                 "  DB4IC  7",
                 "  PI2FRY 10",
                 "  DB1HU  14",
                 "  HB92YI 8",
                 "  PA7IU  11",
                 "  PI0FU  6",
                 "  PE3GXL 10",
                 "  DL9VQH 13",
             },
             kSpaceRow);
  // An entry is a call padded to six places, a blank and its count, so a two-digit count in the
  // left column ends at column 11 and a one-digit count at column 10.
  expectReverse(listing, 3, 3, 11, true);   // PA9CI 14
  expectReverse(listing, 19, 3, 11, true);  // DB1HU, given in small letters
  expectReverse(listing, 1, 3, 10, false);
  EXPECT_TRUE(listing.at(9, 0).bold);  // a count
  EXPECT_FALSE(listing.at(2, 0).bold);
  expectBlinkingSpace(listing);

  t.type(" ");
  ASSERT_TRUE(t.waitFor("Total of 38 calls.")) << t.screen().dump();
  const rig::Capture box = t.screen();
  // The box is drawn over the listing and starts at column 22, just after the one-digit counts of
  // these rows, so the listing has to stay readable to its left.
  EXPECT_EQ(box.row(9), "  DB0JDZ 10  ON8BDY 3╔══════════════════════════════════╗");
  EXPECT_EQ(box.row(10), "  PA1LZ  8   DL5MSZ 2║       Total of 38 calls.         ║");
  EXPECT_EQ(box.row(11), "  F7NOJ  4   DK5OOM 1║           Press a key.           ║");
  EXPECT_EQ(box.row(12), "  OZ3TO  12  DF6MJ  2╚══════════════════════════════════╝");
  EXPECT_EQ(box.row(24), "");
  // The frame is highlighted too: 34 cells and two borders make columns 22 to 57. Rows count from
  // 1 here, so 10 to 13 are box.row(9) to box.row(12).
  for (int row = 10; row <= 13; ++row) expectReverse(box, row, 22, 57, true);
  backToMenu();
}

TEST_F(KvlogListings, CallsSorted) {
  t.type("2");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  // Sorted by the characters of the call, with each count moving along: DB1HU 14 goes from row 19
  // to row 2.
  expectRows(listing,
             {
                 "  DB0JDZ 10  ON8BDY 3",
                 "  DB1HU  14  OZ0YVB 2",
                 "  DB4GSR 5   OZ3TO  12",
                 "  DB4IC  7   PA1LZ  8",
                 "  DF0YS  7   PA3KAJ 17",
                 "  DF2QKR 12  PA6JVE 13",
                 "  DF5POR 6   PA7GO  12",
                 "  DF6MJ  2   PA7IU  11",
                 "  DK5OOM 1   PA9CI  14",
                 "  DK8IUD 3   PE3GXL 10",
                 "  DL5DEE 7   PI0FU  6",
                 "  DL5MSZ 2   PI2FRY 10",
                 "  DL9VQH 13  PI2QZK 14",
                 "  F3HKX  15  SM2RTB 6",
                 "  F7NOJ  4",
                 "  F9LOO  6",
                 "  F9YA   3",
                 "  G1FQX  5",
                 "  G5PF   3",
                 "  HB90AK 9",
                 "  HB90CD 2",
                 "  HB92YI 8",
                 "  HB95CP 1",
                 "  HB99LU 12",
             },
             kSpaceRow);
  expectReverse(listing, 2, 3, 11, true);   // DB1HU 14
  expectReverse(listing, 9, 14, 22, true);  // PA9CI 14
  // Shares its row with the highlighted PA9CI, so this shows that the highlight covers one entry
  // and not the whole row.
  expectReverse(listing, 9, 3, 12, false);  // DK5OOM 1
  t.type(" ");
  ASSERT_TRUE(t.waitFor("Total of 38 calls.")) << t.screen().dump();
  backToMenu();
}

TEST_F(KvlogListings, DatesAndTheirTotalsBox) {
  t.type("3");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  // Dates are listed as written in the log, in log order. 12/07/91 and 07.12.91 keep separate
  // rows, and both count towards the 14 days of the box.
  expectRows(listing,
             {
                 "11/28/91 9",
                 "11/29/91 16",
                 "11/30/91 32",
                 "12/01/91 15",
                 "12/02/91 18",
                 "12/03/91 18",
                 "12/04/91 17",
                 "12/05/91 27",
                 "12/06/91 20",
                 "12/07/91 5",
                 "07.12.91 31",
                 "08.12.91 63",
                 "09.12.91 16",
                 "10.12.91 8",
             },
             kSpaceRow);
  EXPECT_TRUE(listing.at(9, 0).bold);
  expectBlinkingSpace(listing);

  t.type(" ");
  ASSERT_TRUE(t.waitFor("Average would be")) << t.screen().dump();
  const rig::Capture box = t.screen();
  EXPECT_EQ(box.row(9), "12/07/91 5         ╔══════════════════════════════════════╗");
  EXPECT_EQ(box.row(10), "07.12.91 31        ║  Total connections 295 in 14 days.   ║");
  // 295 / 14 is 21.07, shown as a whole number.
  EXPECT_EQ(box.row(11), "08.12.91 63        ║     Average would be 21 per day.     ║");
  EXPECT_EQ(box.row(12), "09.12.91 16        ║            Press a key.              ║");
  EXPECT_EQ(box.row(13), "10.12.91 8         ╚══════════════════════════════════════╝");
  for (int row = 10; row <= 14; ++row) expectReverse(box, row, 20, 59, true);
  backToMenu();
}

TEST_F(KvlogListings, FrequenciesWithTheirShares) {
  t.type("4");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  // Each share is the count out of 295, rounded to two places: 70 / 295 gives 23.73 and 24 / 295
  // gives 8.14. As each is rounded by itself, they add up to 100.02.
  expectRows(listing,
             {
                 "On qrg 144.675  70   connections  23.73 %.",
                 "On qrg 144.650  111  connections  37.63 %.",
                 "On qrg 433.625  24   connections   8.14 %.",
                 "On qrg  14.103  24   connections   8.14 %.",
                 "On qrg 438.300  21   connections   7.12 %.",
                 "On qrg 430.675  24   connections   8.14 %.",
                 "On qrg 144.625  21   connections   7.12 %.",
             },
             kSpaceRow);
  EXPECT_TRUE(listing.at(34, 0).bold);  // the share
  EXPECT_FALSE(listing.at(21, 0).bold);
  expectBlinkingSpace(listing);
  // This listing has no totals box, so the space leads straight to the menu and backToMenu isn't
  // used.
  t.type(" ");
  ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
}

TEST_F(KvlogListings, AddedSearchCallsAreShownAndHighlighted) {
  t.type("5");
  ASSERT_TRUE(t.waitFor("Youre choice please")) << t.screen().dump();
  t.type("21");
  ASSERT_TRUE(t.waitFor("Enter call :")) << t.screen().dump();
  t.type("f3hkx");
  t.key("Enter");
  // After the last call the sub-menu is shown again.
  ASSERT_TRUE(t.waitFor([](const rig::Capture& s) {
    // Both conditions are needed: a half-drawn screen may have lost the prompt without showing the
    // sub-menu yet.
    return !s.contains("Enter call") && s.contains("Youre choice");
  })) << t.screen().dump();
  t.type("3");
  ASSERT_TRUE(t.waitFor("Any key....")) << t.screen().dump();
  const rig::Capture shown = t.screen();
  // The new call comes after the two from the command line, and calls typed in small letters are
  // shown in capitals.
  EXPECT_EQ(shown.row(8), "PA9CI");
  EXPECT_EQ(shown.row(9), "DB1HU");
  EXPECT_EQ(shown.row(10), "F3HKX");
  EXPECT_EQ(shown.row(12), "Any key....");
  for (int row = 9; row <= 11; ++row) EXPECT_TRUE(shown.at(0, row - 1).bold) << row;
  t.type("x");
  // Wait until the prompt is gone, or the 4 could be taken as the key it asks for.
  ASSERT_TRUE(t.waitFor([](const rig::Capture& s) { return !s.contains("Any key"); }));
  t.type("4");
  ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();

  t.type("1");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  EXPECT_EQ(listing.row(3), "  F3HKX  15  DK8IUD 3");
  // The call was added while kvlog was running, so the listing has to use the edited search calls
  // and not just those from the start.
  expectReverse(listing, 4, 3, 11, true);  // F3HKX 15
  t.type(" ");
  // F3HKX was in the log already, and searching for it leaves the total at 38.
  ASSERT_TRUE(t.waitFor("Total of 38 calls.")) << t.screen().dump();
  backToMenu();

  // Leaving the program from the menu asks first, so the y is needed before there is an exit code
  // to check.
  t.type("0");
  ASSERT_TRUE(t.waitFor("Are you sure")) << t.screen().dump();
  t.type("y");
  EXPECT_EQ(t.exitCode(), 0);
}

}  // namespace
