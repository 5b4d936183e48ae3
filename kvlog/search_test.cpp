#include "kvlog/search.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"
#include "kvlog/kvlog.h"
#include "kvlog/log_line.h"
#include "kvlog/search_rows.h"

namespace {

// A log entry in the usual column form: date 1-8, start 10-14, "-" 16, end 27-31,
// frequency 43-49, direction 50, callsign 51-60.
std::string entry(const std::string& date, const std::string& start, const std::string& end,
                  const std::string& frequency, char direction, const std::string& call) {
  std::string line(60, ' ');
  auto put = [&](std::size_t column, const std::string& text) {
    line.replace(column - 1, text.size(), text);
  };
  put(1, date);
  put(10, start);
  put(16, "-");
  put(18, date);
  put(27, end);
  put(33, "port 1");
  put(43, frequency);
  line[49] = direction;
  put(51, call);
  return line;
}

}  // namespace

namespace kvlog::search {
namespace {

TEST(SearchPieces, FieldNumbers) {
  static const struct {
    const char* field;
    int value;
  } kCases[] = {
      {"12", 12}, {"07", 7}, {" 5", 5}, {"-5", -5}, {"+5", 5},  {"5", 5},
      {"5 ", 0},  {"  ", 0}, {"", 0},   {"-", 0},   {" -", 0},  {"1a", 0},
      {"x9", 0},  {"--", 0}, {"-+", 0}, {"99", 99}, {"-9", -9},
  };
  for (const auto& c : kCases) EXPECT_EQ(fieldNumber(c.field), c.value) << '"' << c.field << '"';
}

TEST(SearchPieces, ConnectedMinutes) {
  static const struct {
    const char* start;
    const char* end;
    int minutes;
  } kCases[] = {
      {"23:50", "00:10", 20},    // past midnight
      {"10:20", "12:05", 105},   //
      {"10:50", "10:20", -30},   // same hour: only the hours decide the day change
      {"00:00", "23:59", 1439},  //
      {"12:00", "11:59", 1439},  // an hour earlier reads as the next day
      {"xx:yy", "01:30", 90},    // a field that is no number counts 0
      {"10:2 ", "10:30", 30},    // a trailing blank too
      {" 9: 5", "10:-5", 50},    // leading blanks and a sign read
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(connectedMinutes(entry("14.02.92", c.start, c.end, "144.650", '>', "PA3ABC")),
              c.minutes)
        << c.start << " to " << c.end;
  }
  // A line that ends before the end time: the end reads 0:00, an hour before the start.
  EXPECT_EQ(connectedMinutes("14.02.92 10:20"), 1440 - 620);
  EXPECT_EQ(connectedMinutes(""), 0);
}

TEST(SearchPieces, Averages) {
  static const struct {
    int64_t total;
    uint32_t found;
    const char* text;
  } kCases[] = {
      {15, 2, " 7.5"},
      {-3, 2, "-1.5"},
      {1, 1, " 1.0"},
      {1, 20, " 0.1"},
      {-1, 20, "-0.1"},  // halves away from zero
      {-1, 21, " 0.0"},  // no "-0.0"
      {0, 2, " 0.0"},
      {0, 0, "0"},
      {24, 2, "12.0"},
      {-25, 2, "-12.5"},
      {2, 3, " 0.7"},
      {1, 3, " 0.3"},
      {-2, 3, "-0.7"},
      {12345, 1, "12345.0"},
      // A search of a large log: the sum and the count do not wrap.
      {int64_t{8028} * 4000000000, 4000000000u, "8028.0"},
      {int64_t{-5148} * 4000000000 + 1, 4000000000u, "-5148.0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(averageText(c.total, c.found), c.text) << c.total << " / " << c.found;
  }
}

TEST(SearchPieces, EntriesAndDayMonth) {
  static const struct {
    const char* line;
    bool takesPart;
    const char* dayMonth;
  } kCases[] = {
      {"02/14/92 10:20", true, "14.02"},  // month first
      {"14.02.92 10:20", true, "14.02"},  // day first
      {"12/3", true, "3.12"},             // short lines give short pieces
      {"12/", true, ".12"},
      {"14.0", true, "14.0"},
      {"1/.2.92", true, "1/.2."},  // the first "/" is at column 2, the first "." at 3
      {"/2/14/92", false, ""},     // the first "/" is at column 1
      {"1//", false, ""},
      {"14-02-92", false, ""},
      {"Log started", false, ""},
      {"ab", false, ""},
      {"", false, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(isEntry(c.line), c.takesPart) << c.line;
    if (!c.takesPart) continue;
    std::array<char, 5> buffer;
    EXPECT_EQ(dayMonth(c.line, buffer), c.dayMonth) << c.line;
  }
}

TEST(SearchPieces, Matching) {
  const std::string line = entry("02/14/92", "10:20", "10:25", "144.650", '<', "PA3ABC-1");
  std::array<char, 5> buffer;
  const std::string_view dm = dayMonth(line, buffer);
  static const struct {
    const char* term;
    bool matches;
  } kCases[] = {
      {"*", true},
      {"PA3", true},
      {"PA3ABC-1", true},      // a prefix of the callsign
      {"PA3ABC-1  ", true},    // to column 60
      {"PA3ABC-1   ", false},  // past the line's end
      {"pa3", false},          // case matters
      {"PA4", false},
      {"144.650", true},
      {"144.65", false},  // the frequency field whole
      {"14.02", true},
      {"02/14", false},
      {"02.14", false},  // the DayMonth
      {"**", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(matches(c.term, line, dm), c.matches) << c.term;
}

TEST(SearchPieces, Rows) {
  static const struct {
    std::string line;
    int16_t minutes;
    const char* row;  // with the minutes column
  } kCases[] = {
      {entry("14.02.92", "23:50", "00:10", "144.650", '>', "PA3ABC-1"), 20,
       "14.02.1992 23:50 00:10 144.650 Mhz PA3ABC-1  20  "},
      {entry("02/14/92", "10:20", "12:05", "430.950", '<', "DB0AB"), 105,
       "14.02.1992 10:20 12:05 430.950 Mhz DB0AB     105 "},
      {entry("14.02.92", "10:50", "10:20", "144.650", ' ', "ON1KLM5678"), -30,
       "14.02.1992 10:50 10:20 144.650 Mhz ON1KLM5678-30 "},
      {entry("14.02.92", "10:50", "10:20", "144.650", ' ', "ON1KLM56789"), -5148,
       "14.02.1992 10:50 10:20 144.650 Mhz ON1KLM5678-5148"},
      // Years up to 79 are this century's, later ones the last; no digits, no guess.
      {entry("01.03.24", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.2024 10:00 10:01 144.650 Mhz PA3X      1   "},
      {entry("01.03.00", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.2000 10:00 10:01 144.650 Mhz PA3X      1   "},
      {entry("01.03.79", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.2079 10:00 10:01 144.650 Mhz PA3X      1   "},
      {entry("01.03.80", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.1980 10:00 10:01 144.650 Mhz PA3X      1   "},
      {entry("01.03.9x", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.199x 10:00 10:01 144.650 Mhz PA3X      1   "},
      {entry("01.03. 5", "10:00", "10:01", "144.650", '>', "PA3X"), 1,
       "01.03.19 5 10:00 10:01 144.650 Mhz PA3X      1   "},
      // Short lines: the pieces after a short one move left.
      {"14.02.92 10:20", 820, "14.02.1992 10:20   Mhz                       820 "},
      {"14.02.2", 0, "14.02.192    Mhz                             0   "},
      {"02/14", 0, "14.02.19    Mhz                              0   "},
  };
  for (const auto& c : kCases) {
    std::array<char, 5> buffer;
    std::string row = "left over from the last row";
    buildResultRow(c.line, dayMonth(c.line, buffer), row);
    appendMinutes(row, c.minutes);
    EXPECT_EQ(row, c.row) << c.line;
  }
}

TEST(SearchPieces, Direction) {
  EXPECT_EQ(directionWord(entry("14.02.92", "10:00", "10:01", "144.650", '<', "PA3X")), "   in");
  EXPECT_EQ(directionWord(entry("14.02.92", "10:00", "10:01", "144.650", '>', "PA3X")), "   out");
  EXPECT_EQ(directionWord(entry("14.02.92", "10:00", "10:01", "144.650", ' ', "PA3X")), "");
  EXPECT_EQ(directionWord(entry("14.02.92", "10:00", "10:01", "144.650", '-', "PA3X")), "");
  EXPECT_EQ(directionWord("14.02.92 10:00"), "");
}

}  // namespace
}  // namespace kvlog::search

// Menu item 7 on the headless backend, on a log in a fake file system.

namespace kvlog {
namespace {

using con::testing::expectScreen;
using con::testing::rowAttributes;
using con::testing::rowText;

// The example log: two lines that are no entries, entries in both date forms, a short one,
// all three line ends, and an entry after the end-of-file mark that must not be read.
const std::string kLog = "KV connection log of PA3ABC\r\n" +
                         entry("14.02.92", "23:50", "00:10", "144.650", '>', "PA3ABC-1") + "\r\n" +
                         entry("02/14/92", "10:20", "12:05", "430.950", '<', "DB0AB") + "\r" +
                         entry("15.02.92", "10:50", "10:20", "144.650", ' ', "PA3XYZ") + "\n" +
                         "12:00 log closed\r\n" +
                         entry("03/01/24", "09:00", "09:01", "145.775", '>', "PA3ABD-2") + "\r\n" +
                         "17.02.92 10:20\r\n\x1a" +
                         entry("18.02.92", "10:00", "10:01", "144.650", '>', "PA3LATE") + "\r\n";

// The rows of kLog's entries.
const char* const kRows[] = {
    "14.02.1992 23:50 00:10 144.650 Mhz PA3ABC-1  20   minutes   out",
    "14.02.1992 10:20 12:05 430.950 Mhz DB0AB     105  minutes   in",
    "15.02.1992 10:50 10:20 144.650 Mhz PA3XYZ    -30  minutes",
    "01.03.2024 09:00 09:01 145.775 Mhz PA3ABD-2  1    minutes   out",
    "17.02.1992 10:20   Mhz                       820  minutes",
};

// The directory of the log, under /KV on the fake file system.
std::string logDirectory;

// The program of these tests: the menu's last line, then item 7 as the menu runs it.
int itemSearch(const std::vector<std::string>&) {
  kv = State{};
  kv.DefaultLogPath = "C:\\KV\\" + (logDirectory.empty() ? "" : logDirectory + "\\") + "LOG.KV";
  con::moveCursor(1, 12);
  con::write("Make youre choice...........");
  askSearchItem();
  return 0;
}

// The virtual clock moves 1 ms for every row begun in the results window, so that a key
// typed at time n arrives while rows scroll, just before row n + 1.
class RowClock : public con::HeadlessBackend {
 public:
  RowClock() : HeadlessBackend(true) {}
  con::WriteResult flush(const con::Screen& screen, con::FlushReason why) override {
    HeadlessBackend::flush(screen, why);
    if (why == con::FlushReason::Periodic && screen.window().top == 3 && screen.cursorX() == 0)
      sleepMs(1);
    return {};
  }
};

struct SearchResult {
  con::testing::RunResult run;
  int openFiles = 0;
  // The screen at the last wait for a key (the keys end there).
  const con::Screen& atWait() const { return run.flushes.back(); }
};

struct SearchSetUp {
  const std::string* log = &kLog;  // nullptr: no log
  con::HeadlessBackend* backend = nullptr;
  bool interactive = false;
  int readFault = 0;           // an errno value for the read after the first
  std::string directory = "";  // of the log, below /KV
};

SearchResult runSearch(const std::string& keys, const SearchSetUp& setUp = {}) {
  con::FakeFileSystem files;
  files.addDirectory("/KV");
  std::string path = "/KV/";
  if (!setUp.directory.empty()) {
    path += setUp.directory + "/";
    files.addDirectory("/KV/" + setUp.directory);
  }
  if (setUp.log) files.addFile(path + "LOG.KV", *setUp.log);
  // The first read takes the whole small log; the fault strikes the read after it.
  if (setUp.readFault) files.failOn(con::FakeFileSystem::Op::Read, setUp.readFault, 1);
  logDirectory = setUp.directory;
  con::testing::Run run;
  run.keys = keys;
  run.files = &files;
  run.interactive = setUp.interactive;
  SearchResult result;
  result.run = con::testing::runProgram(run, itemSearch, setUp.backend);
  result.openFiles = files.openHandles();
  return result;
}

// A picture of 25 rows from the rows given by number; the others blank.
std::vector<std::string> rows(std::initializer_list<std::pair<int, std::string>> given) {
  std::vector<std::string> picture(25);
  for (const auto& [row, text] : given) picture[static_cast<std::size_t>(row - 1)] = text;
  return picture;
}

std::string spaceAt72(std::string text) {
  text.resize(71, ' ');
  return text + "Space.";
}

const std::string kHeading = "   Date    start  end   frequency   call    connected time in/out";
const std::string kPrompt = std::string(15, ' ') + "Any key for next screen. Q to quit.";

TEST(ItemSearch, PromptsForTheItemAndTheCallTerm) {
  SearchResult item = runSearch("");
  expectScreen(item.atWait(), rows({{12, "Make youre choice..........."},
                                    {14, "On which item do you want to search ?"},
                                    {16, "[C]all."},
                                    {17, "[F]requency."},
                                    {18, "[D]ate."}}));
  for (int y : {15, 16, 17}) EXPECT_EQ(rowAttributes(item.atWait(), y), ".B") << y;

  // Keys outside C, F and D are dropped; the call question takes the answer in bright.
  SearchResult call = runSearch("x1\rcpa3\r");
  expectScreen(call.atWait(),
               rows({{12, "Make youre choice..........."},
                     {14, "On which item do you want to search ?"},
                     {16, "[C]all."},
                     {17, "[F]requency."},
                     {18, "[D]ate."},
                     {20, "From which call do you want more info (* = all entries) ? pa3"},
                     {22, "View [A]ll or [S]top at end of each screen ?"}}));
  EXPECT_EQ(rowAttributes(call.atWait(), 19), std::string(58, '.') + "BBB");
  EXPECT_EQ(rowAttributes(call.atWait(), 21), "......B........B");

  // An empty term returns to the menu without a search.
  SearchResult empty = runSearch("C\r");
  EXPECT_EQ(empty.run.exitCode, 0);
  EXPECT_EQ(rowText(empty.run.screen, 0), "");
}

TEST(ItemSearch, EveryEntryScrolling) {
  SearchResult all = runSearch("c*\ra");
  expectScreen(all.atWait(),
               {
                   "Oke one moment while I am checking the file C:\\KV\\LOG.KV for : *",
                   kHeading,
                   kRows[0],
                   kRows[1],
                   kRows[2],
                   kRows[3],
                   kRows[4],
                   "",
                   "Found 5 entries with *. Average connected time 183.2 minutes.",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   spaceAt72(""),
               });
  const con::Screen& s = all.atWait();
  EXPECT_EQ(rowAttributes(s, 0), std::string(44, '.') + std::string(12, 'B') + ".......R");
  EXPECT_EQ(rowAttributes(s, 1), std::string(kHeading.size(), 'B'));
  EXPECT_EQ(rowAttributes(s, 2), "");
  EXPECT_EQ(rowAttributes(s, 8), "......B..............B.........................BBBBB");
  EXPECT_EQ(rowAttributes(s, 24), std::string(71, '.') + "WWWWWW");
  EXPECT_EQ(all.openFiles, 0);

  // The space bar ends the display, and the search leaves the whole screen as the window.
  SearchResult done = runSearch("c*\ra ");
  EXPECT_EQ(done.run.exitCode, 0);
  EXPECT_EQ(done.run.screen.window(), con::Rect{});
  EXPECT_EQ(rowText(done.run.screen, 24), "");
}

TEST(ItemSearch, LongPathWrapsTheFirstRow) {
  // The heading is pushed into the results window: the rows start on a clean window, not
  // over what is left of it.
  SearchResult all = runSearch("c*\ra", {.directory = "PACKET-RADIO-CONNECTION-LOGS-OF-PA3ABC"});
  const std::string first =
      "Oke one moment while I am checking the file "
      "C:\\KV\\PACKET-RADIO-CONNECTION-LOGS-OF-PA3ABC\\LOG.KV for : *";
  expectScreen(all.atWait(),
               rows({{1, first.substr(0, 80)},
                     {2, first.substr(80)},
                     {3, kRows[0]},
                     {4, kRows[1]},
                     {5, kRows[2]},
                     {6, kRows[3]},
                     {7, kRows[4]},
                     {9, "Found 5 entries with *. Average connected time 183.2 minutes."},
                     {25, spaceAt72("")}}));
}

TEST(ItemSearch, TermsMatchCallPrefixFrequencyAndDate) {
  static const struct {
    const char* keys;
    const char* term;  // as the heading shows it
    std::vector<int> entries;
    const char* summary;
  } kCases[] = {
      {"cpa3\ra",
       "PA3",
       {0, 2, 3},
       "Found 3 entries with PA3. Average connected time -3.0 minutes."},
      {"cPA3ABC-1\ra",
       "PA3ABC-1",
       {0},
       "Found 1 entries with PA3ABC-1. Average connected time 20.0 minutes."},
      // A call term is compared with the frequency and the date too.
      {"c144.650\ra",
       "144.650",
       {0, 2},
       "Found 2 entries with 144.650. Average connected time -5.0 minutes."},
      {"c14.02\ra",
       "14.02",
       {0, 1},
       "Found 2 entries with 14.02. Average connected time 62.5 minutes."},
      {"f144.650\ra",
       "144.650",
       {0, 2},
       "Found 2 entries with 144.650. Average connected time -5.0 minutes."},
      // Both date forms: 14.02.92 and 02/14/92.
      {"D14.02\rA",
       "14.02",
       {0, 1},
       "Found 2 entries with 14.02. Average connected time 62.5 minutes."},
      {"d01.03\ra",
       "01.03",
       {3},
       "Found 1 entries with 01.03. Average connected time  1.0 minutes."},
      {"cXYZ\ra", "XYZ", {}, "Found 0 entries with XYZ. Average connected time 0 minutes."},
      {"cpa3late\ra",
       "PA3LATE",
       {},
       "Found 0 entries with PA3LATE. Average connected time 0 minutes."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    SearchResult result = runSearch(c.keys);
    std::vector<std::string> picture(25);
    picture[0] =
        std::string("Oke one moment while I am checking the file C:\\KV\\LOG.KV for : ") + c.term;
    picture[1] = kHeading;
    std::size_t y = 2;
    for (int e : c.entries) picture[y++] = kRows[e];
    picture[y + 1] = c.summary;
    picture[24] = spaceAt72("");
    expectScreen(result.atWait(), picture);
  }
}

TEST(ItemSearch, FrequencyAndDateAnswersAreCheckedAndAskedAgain) {
  static const struct {
    const char* keys;
    const char* question;
  } kCases[] = {
      {"f144.65\r", "On which frequency do you want more info (enter like 144.650) ?"},
      {"F144.6500\r", "On which frequency do you want more info (enter like 144.650) ?"},
      {"d1402\r", "From which date do you want your info (enter date like 14.02) ?"},
      {"d14/02\r", "From which date do you want your info (enter date like 14.02) ?"},
      {"D1.402\r", "From which date do you want your info (enter date like 14.02) ?"},
      {"d14.02.\r", "From which date do you want your info (enter date like 14.02) ?"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    SearchResult result = runSearch(c.keys);
    // The same question on row 20, the answer field blanked, the cursor in it.
    expectScreen(result.atWait(), rows({{12, "Make youre choice..........."},
                                        {14, "On which item do you want to search ?"},
                                        {16, "[C]all."},
                                        {17, "[F]requency."},
                                        {18, "[D]ate."},
                                        {20, c.question}}));
    EXPECT_EQ(result.atWait().cursorX(), 64);
    EXPECT_EQ(result.atWait().cursorY(), 19);
  }
  // Refused answers, then an accepted one: the search runs on it.
  SearchResult date = runSearch("d1402\r14/02\r14.02\ra");
  EXPECT_EQ(rowText(date.atWait(), 2), kRows[0]);
  EXPECT_EQ(rowText(date.atWait(), 3), kRows[1]);
  // An empty answer returns to the menu.
  SearchResult empty = runSearch("f144.65\r\r");
  EXPECT_EQ(empty.run.exitCode, 0);
}

// A log of n entries, each of one minute, with the calls CALL01, CALL02 ...
std::string numberedLog(int n) {
  std::string log = "KV connection log\r\n";
  for (int i = 1; i <= n; ++i) {
    char call[16];
    std::snprintf(call, sizeof call, "CALL%02d", i);
    log += entry("14.02.92", "10:00", "10:01", "144.650", '>', call) + "\r\n";
  }
  return log;
}
std::string numberedRow(int i) {
  char row[80];
  std::snprintf(row, sizeof row,
                "14.02.1992 10:00 10:01 144.650 Mhz CALL%02d    1    minutes   out", i);
  return row;
}
// Screen rows 3 on: the numbered rows first to last.
std::vector<std::string> pageOf(int first, int last) {
  std::vector<std::string> picture(25);
  picture[0] = "Oke one moment while I am checking the file C:\\KV\\LOG.KV for : *";
  picture[1] = kHeading;
  for (int i = first; i <= last; ++i)
    picture[static_cast<std::size_t>(2 + i - first)] = numberedRow(i);
  return picture;
}

TEST(ItemSearch, PagedDisplay) {
  // 21 rows fill a page: no prompt, the summary follows on the last row.
  const std::string log21 = numberedLog(21);
  SearchResult one = runSearch("c*\rs", {.log = &log21});
  std::vector<std::string> page = pageOf(1, 21);
  page[24] = spaceAt72("Found 21 entries with *. Average connected time  1.0 minutes.");
  expectScreen(one.atWait(), page);

  // The 22nd row opens a second page after the prompt.
  const std::string log22 = numberedLog(22);
  SearchResult prompt = runSearch("c*\rs", {.log = &log22});
  page = pageOf(1, 21);
  page[24] = kPrompt;
  expectScreen(prompt.atWait(), page);
  EXPECT_EQ(rowAttributes(prompt.atWait(), 24), std::string(15, '.') + std::string(35, 'K'));

  SearchResult second = runSearch("c*\rsx", {.log = &log22});
  page = pageOf(22, 22);
  page[4] = "Found 22 entries with *. Average connected time  1.0 minutes.";
  page[24] = spaceAt72("");
  expectScreen(second.atWait(), page);

  // PgDn (0, then the scan code 81, a "Q") goes on like any other key, with no row lost.
  const std::string log30 = numberedLog(30);
  SearchResult pageDown = runSearch("c*\rs\x1b[6~", {.log = &log30});
  page = pageOf(22, 30);
  page[12] = "Found 30 entries with *. Average connected time  1.0 minutes.";
  page[24] = spaceAt72("");
  expectScreen(pageDown.atWait(), page);

  // Q at the prompt ends the search: no summary, the log closed.
  for (const char* quit : {"c*\rsq", "c*\rsQ"}) {
    SearchResult q = runSearch(quit, {.log = &log22});
    EXPECT_EQ(q.run.exitCode, 0) << quit;
    page = pageOf(1, 21);
    page[24] = kPrompt;
    expectScreen(q.run.screen, page);
    EXPECT_EQ(q.openFiles, 0);
  }
}

TEST(ItemSearch, KeyWhileScrollingStopsTheDisplay) {
  const std::string log = numberedLog(30);
  // The key pressed after five rows brings the prompt before the sixth, and answers it.
  static const struct {
    const char* answer;
    int exitCode;                      // 0: back at the menu; 255: the keys ended at a wait
    std::vector<std::string> picture;  // at the end, or at the next wait for a key
  } kCases[] = {
      // Q: back to the menu without the summary.
      {"Q", 0,
       [] {
         auto p = pageOf(1, 5);
         p[24] = kPrompt;
         return p;
       }()},
      // "*": the window is cleared and scrolling goes on to the end.
      {"*", 255,
       [] {
         auto p = pageOf(10, 30);
         p[24] = spaceAt72("Found 30 entries with *. Average connected time  1.0 minutes.");
         return p;
       }()},
      // Any other key: the window is cleared and the display goes on paged.
      {"n", 255,
       [] {
         auto p = pageOf(6, 26);
         p[24] = kPrompt;
         return p;
       }()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    RowClock backend;
    backend.typeAt(5, c.answer);
    SearchResult result =
        runSearch("c*\ra", {.log = &log, .backend = &backend, .interactive = true});
    EXPECT_EQ(result.run.exitCode, c.exitCode);
    expectScreen(c.exitCode == 0 ? result.run.screen : result.atWait(), c.picture);
    EXPECT_EQ(result.openFiles, 0);
  }
}

TEST(ItemSearch, LogThatCannotBeOpenedOrRead) {
  SearchResult missing = runSearch("c*\ra", {.log = nullptr});
  expectScreen(missing.atWait(),
               rows({{1, "Oke one moment while I am checking the file C:\\KV\\LOG.KV for : *"},
                     {2, kHeading},
                     {3, "Unable to find or open C:\\KV\\LOG.KV !"},
                     {5, "Found 0 entries with *. Average connected time 0 minutes."},
                     {25, spaceAt72("")}}));
  EXPECT_EQ(missing.atWait().bellCount(), 1u);
  SearchResult done = runSearch("c*\ra ", {.log = nullptr});
  EXPECT_EQ(done.run.exitCode, 0);

  // A read that fails half-way is not passed off as the end of the log.
  const std::string unmarked = kLog.substr(0, kLog.find('\x1a'));  // read to the physical end
  SearchResult failed = runSearch("c*\ra", {.log = &unmarked, .readFault = EIO});
  std::vector<std::string> picture =
      rows({{1, "Oke one moment while I am checking the file C:\\KV\\LOG.KV for : *"},
            {2, kHeading},
            {8, "Unable to read C:\\KV\\LOG.KV !"},
            {10, "Found 5 entries with *. Average connected time 183.2 minutes."},
            {25, spaceAt72("")}});
  for (int i = 0; i < 5; ++i) picture[static_cast<std::size_t>(2 + i)] = kRows[i];
  expectScreen(failed.atWait(), picture);
  EXPECT_EQ(failed.atWait().bellCount(), 1u);
  EXPECT_EQ(failed.openFiles, 0);
}

}  // namespace
}  // namespace kvlog
