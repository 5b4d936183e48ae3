/*
 * Plays key sequences into the search-call editor and checks the exit code, the screen, the bell
 * and the list that remains. runEditor sets up the global state, runs the editor under the console
 * test harness and collects the outcome; the tests differ in what they look at. A sequence ending
 * in 4 at the menu leaves the editor with code 0, while one that stops earlier ends with 255 and
 * shows the picture at that wait. The last test goes on into a listing to see the added calls put
 * to use.
 */
#include "kvlog/editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/testing/expect.h"
#include "kvlog/kvlog.h"
#include "kvlog/listings.h"

namespace kvlog {
namespace {

using con::testing::expectScreen;
using con::testing::rowAttributes;
using con::testing::RunResult;

using Picture = std::vector<std::string>;
using List = std::vector<std::string>;

// The menu fills seven rows, the first one blank, and leaves the cursor on the eighth, where the
// rows given to menuWith begin.
const Picture kMenu = {
    "",
    "1 = Clear search call list.",
    "2 = Add calls to search call list.",
    "3 = Show all calls for search.",
    "4 = Back to main menu.",
    "",
    "Youre choice please..........",
};

Picture menuWith(const Picture& below) {
  Picture picture = kMenu;
  picture.insert(picture.end(), below.begin(), below.end());
  return picture;
}

// Thirty different calls: a full list.
List fullList() {
  // Gives "C01   " to "C30   ": padded to six characters like stored calls, so that a typed "c30"
  // is found as an existing entry.
  List calls;
  for (int k = 1; k <= kSearchCallSlots; ++k)
    calls.push_back("C" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "   ");
  return calls;
}

struct EditorRun {
  RunResult result;
  List list;  // the filled slots afterwards
};

// typing: the keys come from a person, so a line not yet ended still waits when they run out.
EditorRun runEditor(const List& before, const std::string& keys, bool typing = false) {
  // The keys are consumed across all prompts in turn: in "21pa3x\r4" the 2 picks adding, the 1 is
  // the count, the call ends at \r, and the 4 leaves the menu.
  con::testing::Run run;
  run.keys = keys;
  run.interactive = typing;
  EditorRun out;
  out.result = con::testing::runProgram(run, [&](const std::vector<std::string>&) {
    // kv is one global for all tests, so each run starts from a new State; otherwise calls from an
    // earlier case would still be in the list.
    kv = State();
    // Writes the slots directly, past the editor's padding and upper-casing, so before must hold
    // calls in stored form and no more than kSearchCallSlots of them.
    for (std::size_t i = 0; i < before.size(); ++i) kv.SearchCallList[i] = before[i];
    editSearchCalls();
    return 0;
  });
  // The screen shown at the wait where the keys ran out, before the end of input is acted on.
  if (out.result.exitCode == 255 && !out.result.flushes.empty())
    out.result.screen = out.result.flushes.back();
  // kv still holds the run's state here, also when the keys ran out, so the list can be checked in
  // the middle of a dialogue.
  for (const std::string& slot : kv.SearchCallList)
    if (!slot.empty()) out.list.push_back(slot);
  return out;
}

// Rows that expect the bare menu with 255 ran out of keys after an action had finished: the editor
// had redrawn the menu and was waiting for a choice. In "23pa3x\r" one of three calls is in, so
// the count shows 2 and the prompt stands empty again.
TEST(SearchCallEditor, EachAnswerLeavesTheListAndTheScreen) {
  static const struct {
    const char* what;
    List before;
    const char* keys;
    int exitCode;  // 0: back at the main menu; 255: the keys ran out at a wait
    Picture picture;
    List after;
  } kCases[] = {
      {"back, other keys dropped", {"DL1ABC"}, "x095\r4", 0, kMenu, {"DL1ABC"}},
      {"clear asks", {"DL1ABC"}, "1", 255, menuWith({"", "Are you sure [y/n] ? "}), {"DL1ABC"}},
      {"clear with n", {"DL1ABC"}, "1x2n", 255, kMenu, {"DL1ABC"}},
      {"clear with Y", {"DL1ABC", "PA3X  "}, "1Y4", 0, kMenu, {}},
      {"clear with y", fullList(), "1y", 255, kMenu, {}},
      {"count asked", {}, "2", 255, menuWith({"", "How many calls do you want to add ? "}), {}},
      {"count 0 and letters dropped",
       {},
       "20x3",
       255,
       menuWith({"", "How many calls do you want to add ? 3", "", "Enter call :"}),
       {}},
      {"count goes down, earlier answer blanked",
       {},
       "23pa3x\r",
       255,
       menuWith({"", "How many calls do you want to add ? 2", "", "Enter call :"}),
       {"PA3X  "}},
      {"short call padded, upper-cased", {}, "21pa3x\r4", 0, kMenu, {"PA3X  "}},
      {"existing call in lower case", {"DL1ABC"}, "21dl1abc\r4", 0, kMenu, {"DL1ABC"}},
      {"existing call in upper case", {"DL1ABC"}, "21DL1ABC\r4", 0, kMenu, {"DL1ABC"}},
      {"two calls", {"DL1ABC"}, "22on4ab\rg0xyz\r4", 0, kMenu, {"DL1ABC", "ON4AB ", "G0XYZ "}},
      {"empty answers: six blanks, once", {}, "22\r\r4", 0, kMenu, {"      "}},
      {"longer call equals nothing, stored cut",
       {"DL1ABC"},
       "21dl1abcd\r4",
       0,
       kMenu,
       {"DL1ABC", "DL1ABC"}},
      {"full list, new call stored nowhere", fullList(), "21new\r4", 0, kMenu, fullList()},
      {"full list, existing call", fullList(), "21c30\r4", 0, kMenu, fullList()},
      {"show empty list", {}, "3", 255, menuWith({"", "", "Any key...."}), {}},
      {"show entries",
       {"DL1ABC", "PA3X  "},
       "3",
       255,
       menuWith({"", "DL1ABC", "PA3X", "", "Any key...."}),
       {"DL1ABC", "PA3X  "}},
      {"show, any key back to the sub-menu", {"DL1ABC"}, "3z4", 0, kMenu, {"DL1ABC"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EditorRun run = runEditor(c.before, c.keys);
    EXPECT_EQ(run.result.exitCode, c.exitCode);
    expectScreen(run.result.screen, c.picture);
    EXPECT_EQ(run.list, c.after);
  }
}

// "22new\rc01\r4" adds two calls to a full list: NEW finds no room and rings, C01 matches the
// first slot and stays silent, so one bell is expected. With a single entry in the list, NEW takes
// the second slot and nothing rings.
TEST(SearchCallEditor, AFullListRingsTheBellOnlyForANewCall) {
  static const struct {
    List before;
    const char* keys;
    uint64_t bells;
  } kCases[] = {
      {fullList(), "21new\r4", 1},
      {fullList(), "22new\rc01\r4", 1},
      {fullList(), "21c30\r4", 0},
      {{"DL1ABC"}, "21new\r4", 0},
  };
  for (const auto& c : kCases) {
    EditorRun run = runEditor(c.before, c.keys);
    EXPECT_EQ(run.result.screen.bellCount(), c.bells) << c.keys;
  }
}

TEST(SearchCallEditor, NumbersAndShownCallsAreBright) {
  EditorRun count = runEditor({}, "23pa3x\r");
  // Rows count from 0 here but from 1 in the editor's cursor calls, so row 8 is the editor's row
  // 9. The 36 dots are the prompt, and the B is the remaining count in column 37.
  EXPECT_EQ(rowAttributes(count.result.screen, 8), std::string(36, '.') + "B");

  EditorRun show = runEditor({"DL1ABC", "PA3X  "}, "3");
  EXPECT_EQ(rowAttributes(show.result.screen, 8), "BBBBBB");
  // PA3X shows six bright cells, not four, because its padding blanks are written bright as well.
  EXPECT_EQ(rowAttributes(show.result.screen, 9), "BBBBBB");
  EXPECT_EQ(rowAttributes(show.result.screen, 11), "");
}

TEST(SearchCallEditor, ATypedCallIsEchoedBrightAfterThePrompt) {
  // The answer is typed but not yet ended: the line input waits with the echo on row 11.
  EditorRun run = runEditor({}, "21pa3x", true);
  EXPECT_EQ(con::testing::rowText(run.result.screen, 10), "Enter call : pa3x");
  // The 13 dots are the prompt with its blank, drawn before the editor switches to bright; the
  // four typed characters follow.
  EXPECT_EQ(rowAttributes(run.result.screen, 10), std::string(13, '.') + "BBBB");
}

// Editor and listing run on the same kv without a reset between them, which is what carries the
// added calls over. The editor stores "PA3X  ", yet the tally's unpadded "PA3X" must be
// highlighted too.
TEST(SearchCallEditor, AListingAfterwardsHighlightsTheCallsAdded) {
  con::testing::Run run;
  run.keys = "22pa3x\rdl1abc\r4";
  RunResult result = con::testing::runProgram(run, [](const std::vector<std::string>&) {
    kv = State();
    // Only the slots are filled; the hash index beside them serves counting, which this test does
    // not do.
    kv.CallTally.slots = {{"DL1ABC", 3}, {"ON4AB", 1}, {"PA3X", 2}};
    editSearchCalls();
    listCallsInLogOrder();
    return 0;
  });
  ASSERT_EQ(result.exitCode, 255);  // waiting at "Space."
  const con::Screen& listing = result.flushes.back();
  EXPECT_EQ(con::testing::rowText(listing, 0), "  DL1ABC 3");
  // The highlight covers the eight characters of "DL1ABC 3" but not the two leading blanks. ON4AB
  // was not added, so on its row only the count is bright.
  EXPECT_EQ(rowAttributes(listing, 0), "..RRRRRRRR");
  EXPECT_EQ(rowAttributes(listing, 1), ".........B");
  EXPECT_EQ(rowAttributes(listing, 2), "..RRRRRRRR");
}

}  // namespace
}  // namespace kvlog
