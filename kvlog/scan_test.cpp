/*
 * Checks the line rules and the scan built on them, partly against results written out by hand and
 * partly against a second way of reaching the same answer. One table of sample lines serves two
 * tests: the first compares lineFields with the written results, the second compares the wide
 * forms with lineFields. The scan tests put a log into a fake file system, run openLog and scanLog
 * as a program without a terminal, and then read the global kv. A run resets kv at its start, so
 * the results of one scan have to be read before the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"
#include "kvlog/kvlog.h"
#include "kvlog/load.h"
#include "kvlog/log_line.h"
#include "kvlog/tally.h"
#include "kvlog/test_fixtures.h"

namespace kvlog {
namespace {

using fixtures::entryLine;

// Columns count from 1, as in the line rules, and the blank replaces the character there: column 5
// turns 12/31/91 into "12/3 /91". Column 0 leaves the line without a blank. The column must lie
// inside the line.
std::string withBlankAt(std::string line, std::size_t column) {
  for (char& c : line) {
    // The underscore means nothing to the line rules, so the change moves the first blank without
    // touching separators or dashes.
    if (c == ' ') c = '_';
  }
  if (column > 0) line[column - 1] = ' ';
  return line;
}

// The expected date, call and frequency are filled in for lines that are no entries too, because
// lineFields cuts the fields from such lines as well; it is the scan that looks at `entry` before
// it counts them.
struct LineFieldCase {
  const char* what;
  std::string line;
  bool entry, suspect;
  const char* call;
  const char* date;
  const char* frequency;
};

std::vector<LineFieldCase> lineFieldCases() {
  // Two cases traced: with the first blank at column 5 the frequency is min(5, 7) = 5 characters,
  // "144.6"; in "AB-CD-1" the first "-" is at position 3, so no dash cuts the call and the
  // six-character limit gives "AB-CD-".
  return {
      {"month/day/year", entryLine("12/31/91"), true, false, "PA3ABC", "12/31/91", "144.650"},
      {"day.month.year", entryLine("31.12.91"), true, false, "PA3ABC", "31.12.91", "144.650"},
      {"first '.' before column 3", entryLine("1.2/3/91"), false, false, "PA3ABC", "1.2/3/91",
       "144.650"},
      {"'/' at 3 after no '.'", entryLine("12/3.4.5"), true, false, "PA3ABC", "12/3.4.5",
       "144.650"},
      {"'.' at 3 with a '/' before it", entryLine("1/.3/91"), true, false, "PA3ABC", "1/.3/91 ",
       "144.650"},
      {"four-digit year form", entryLine("1/2/1992"), false, false, "PA3ABC", "1/2/1992",
       "144.650"},
      // Call fields (columns 51-60).
      {"six characters and -1", entryLine("01/02/92", "144.650", '<', "PA3ABC-1"), true, false,
       "PA3ABC", "01/02/92", "144.650"},
      {"five characters and -2", entryLine("01/02/92", "144.650", '>', "PA3AB-2"), true, false,
       "PA3AB", "01/02/92", "144.650"},
      {"four characters and -12", entryLine("01/02/92", "144.650", ' ', "PA3A-12"), true, false,
       "PA3A", "01/02/92", "144.650"},
      {"'-' at position 3 stays", entryLine("01/02/92", "144.650", '<', "AB-"), true, false, "AB-",
       "01/02/92", "144.650"},
      {"'-' at position 3 with a number", entryLine("01/02/92", "144.650", '<', "AB-1"), true,
       false, "AB-1", "01/02/92", "144.650"},
      {"a first '-' at position 3 keeps a later one",
       entryLine("01/02/92", "144.650", '<', "AB-CD-1"), true, false, "AB-CD-", "01/02/92",
       "144.650"},
      {"the same on a line of 56", entryLine("01/02/92", "144.650", '<', "AB-CD-1").substr(0, 56),
       true, false, "AB-CD-", "01/02/92", "144.650"},
      {"only the first six characters", entryLine("01/02/92", "144.650", '<', "PA3ABCDEF"), true,
       false, "PA3ABC", "01/02/92", "144.650"},
      {"field starting with a blank", entryLine("01/02/92", "144.650", '<', " PA3ABC"), true, false,
       "", "01/02/92", "144.650"},
      {"blank inside the call", entryLine("01/02/92", "144.650", '<', "PA3 BC"), true, false, "PA3",
       "01/02/92", "144.650"},
      // The frequency is as long as the column of the first blank, at most 7.
      {"first blank at column 5", withBlankAt(entryLine("12/31/91"), 5), true, false, "PA3ABC",
       "12/3 /91", "144.6"},
      {"first blank at column 1", withBlankAt(entryLine("12/31/91"), 1), true, false, "PA3ABC",
       " 2/31/91", "1"},
      {"no blank at all", withBlankAt(entryLine("12/31/91"), 0), true, false, "PA3ABC", "12/31/91",
       ""},
      {"frequency with blanks", entryLine("12/31/91", " 14.10"), true, false, "PA3ABC", "12/31/91",
       " 14.10 "},
      // Short lines.
      {"date only", "12/31/91", true, true, "", "12/31/91", ""},
      {"empty line", "", false, true, "", "", ""},
      {"short, '-' at 16", entryLine("12/31/91").substr(0, 52), true, false, "PA", "12/31/91",
       "144.650"},
      {"short, frequency cut by the line end", entryLine("12/31/91").substr(0, 45), true, false, "",
       "12/31/91", "144"},
      {"53 characters, call cut by the line end", entryLine("12/31/91").substr(0, 53), true, false,
       "PA3", "12/31/91", "144.650"},
      {"short, no '-'", std::string(52, 'x'), false, true, "xx", "xxxxxxxx", ""},
      {"53 characters without '-' are never suspect", std::string(53, 'x'), false, false, "xxx",
       "xxxxxxxx", ""},
      {"short, first '-' before 16", "12-31-91 23:58 - 00:12", false, true, "", "12-31-91", ""},
  };
}

TEST(LineFields, EntriesAndTheirFields) {
  for (const LineFieldCase& c : lineFieldCases()) {
    // The fields are views into c.line, which stays valid because the loop keeps the returned
    // vector alive until it ends.
    const LineFields f = lineFields(c.line);
    EXPECT_EQ(f.entry, c.entry) << c.what;
    EXPECT_EQ(f.suspect, c.suspect) << c.what;
    EXPECT_EQ(f.call, c.call) << c.what;
    EXPECT_EQ(f.date, c.date) << c.what;
    EXPECT_EQ(f.frequency, c.frequency) << c.what;
  }
}

// The fields of a line of 58 characters or more found a word at a time (the portable form,
// which the ARM builds run) and sixteen bytes at a time (SSE2), as the line rules give them.
void expectWideFieldsAsTheRules(std::string_view line) {
  // At these lengths lineFields shares isEntry and callLength with the portable form, so the
  // written results of the test above are what hold those two to the rules.
  const LineFields rules = lineFields(line);
  // Without any blank, find returns npos, a huge number, so that case comes out false as well.
  const bool blankInHead = line.find(' ') < 16;
  using Form = bool (*)(std::string_view, WideFields&);
  // The forms are called directly, since wideFields picks one of them when it is compiled; an SSE2
  // build thus checks both.
  std::vector<std::pair<const char*, Form>> forms = {{"portable", linefields::wideFieldsPortable}};
#if defined(__SSE2__)
  forms.push_back({"SSE2", linefields::wideFieldsSse2});
#endif
  for (const auto& [name, form] : forms) {
    WideFields w;
    // A failed ASSERT leaves just this function, and the caller goes on with its next line.
    ASSERT_EQ(form(line, w), blankInHead) << name << ": " << line;
    // A form that returns false has set no fields, so there is nothing to compare.
    if (!blankInHead) continue;
    EXPECT_EQ(w.entry, rules.entry) << name << ": " << line;
    // Comparing lengths is enough, because the call starts at column 51 and the frequency at
    // column 43 in both ways of finding them.
    EXPECT_EQ(w.callLength, rules.call.size()) << name << ": " << line;
    EXPECT_EQ(w.frequencyLength, rules.frequency.size()) << name << ": " << line;
  }
}

TEST(LineFields, WideFormsAgreeWithTheRules) {
  for (const LineFieldCase& c : lineFieldCases()) {
    // The wide forms read up to the 58th byte whatever the line holds (50 + 8 in one, 42 + 16 in
    // the other), so shorter lines must not reach them.
    if (c.line.size() >= 58) expectWideFieldsAsTheRules(c.line);
  }
  // Random lines of the characters that decide the fields.
  std::mt19937 random(25);
  // The blank, the "-" and the "." stand twice to come up twice as often, 2 times in 9 each. The
  // seed is fixed, so a failing line comes back on the next run.
  const std::string_view alphabet = "  --/..A1";
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 58, the shortest that the wide forms accept, to 87.
    std::string line(58 + random() % 30, 'x');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    // Now and then no blank among the first 16, which leaves the line to the rules.
    if (i % 8 == 0) std::replace(line.begin(), line.begin() + 16, ' ', 'x');
    // Chance alone would leave the first 16 characters without a blank in about 2 lines of 100;
    // the replacement adds 2,500 such lines, so the false return is well covered.
    expectWideFieldsAsTheRules(line);
  }
}

// Runs scanLog over `data` as the file \LOG.KV.
con::testing::RunResult scan(std::string_view data) {
  con::FakeFileSystem fs;
  fs.addFile("/LOG.KV", data);
  con::testing::Run run;
  run.files = &fs;
  con::testing::RunResult result =
      con::testing::runProgram(run, [](const std::vector<std::string>&) {
        // kv is global and still holds the tallies of the scan before; without the reset, counts
        // would add up from one case to the next.
        kv = State{};
        if (openLog("\\LOG.KV", &kv.LogFile) != 0) return 1;
        scanLog();
        return 0;
      });
  // Checked after the program has ended, while the fake file system still exists.
  EXPECT_EQ(fs.openHandles(), 0) << "the scan closes the log";
  return result;
}

// The names keep the order of the slots, so comparing the list checks order and duplicates along
// with the names themselves.
std::vector<std::string> names(const Tally& t) {
  std::vector<std::string> out;
  for (const TallySlot& s : t.slots) out.push_back(s.name);
  return out;
}

TEST(ScanLog, LineEnds) {
  const std::string a = entryLine("01/02/92", "144.650", '<', "AAA");
  const std::string b = entryLine("01/02/92", "144.650", '<', "BBB");
  // More than 300 characters in all: if the reader split the line, the count would rise above the
  // 2 expected.
  const std::string longLine =
      entryLine("01/03/92", "144.650", '<', "LONG") + std::string(250, 'z');
  struct Case {
    const char* what;
    std::string data;
    uint32_t lines;
    std::vector<std::string> calls;
  };
  // In "LF CR" the LF ends the first line and the lone CR ends an empty one, which makes 3 lines
  // with the last. Code 26 ends the file, but text standing before it on the same line still
  // counts as a line.
  const Case cases[] = {
      {"CR LF", a + "\r\n" + b + "\r\n", 2, {"AAA", "BBB"}},
      {"lone CR", a + "\r" + b + "\r", 2, {"AAA", "BBB"}},
      {"lone LF", a + "\n" + b + "\n", 2, {"AAA", "BBB"}},
      {"mixed", a + "\n" + b + "\r" + a + "\r\n", 3, {"AAA", "BBB"}},
      {"no end on the last line", a + "\r\n" + b, 2, {"AAA", "BBB"}},
      {"empty line between", a + "\r\n\r\n" + b + "\r\n", 3, {"AAA", "BBB"}},
      {"LF CR is two ends", a + "\n\r" + b, 3, {"AAA", "BBB"}},
      {"code 26 ends the file", a + "\r\n\x1a" + b + "\r\n", 1, {"AAA"}},
      {"code 26 inside a line", a + "\x1a" + b, 1, {"AAA"}},
      {"empty file", "", 0, {}},
      {"no line end at all", a, 1, {"AAA"}},
      {"a long line is one line", longLine + "\r\n" + b + "\r\n", 2, {"LONG", "BBB"}},
  };
  for (const Case& c : cases) {
    const auto result = scan(c.data);
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_EQ(kv.TotalLines, c.lines) << c.what;
    EXPECT_EQ(names(kv.CallTally), c.calls) << c.what;
  }
}

TEST(ScanLog, TalliesEachEntry) {
  // The third entry has a blank call, which adds nothing to the calls, while its date and
  // frequency count. PA3ABC-1 and PA3ABC-2 lose their station numbers and become one call with a
  // count of 2.
  const std::string log = fixtures::heading() + entryLine("12/31/91", "144.650", '<', "PA3ABC-1") +
                          "\r\n" + entryLine("31.12.91", "430.675", '>', "ON4XY") + "\r\n" +
                          entryLine("12/31/91", "144.650", '<', " ") + "\r\n" +
                          entryLine("01/01/92", "430.675", '>', "PA3ABC-2") + "\r\n";
  scan(log);
  // Four entries leave five lines for the heading; they count as lines read, and the next check
  // shows that none of them is suspect.
  EXPECT_EQ(kv.TotalLines, 9u);
  EXPECT_EQ(kv.SuspectLines, 0u);
  EXPECT_EQ(names(kv.CallTally), (std::vector<std::string>{"PA3ABC", "ON4XY"}));
  EXPECT_EQ(kv.CallTally.slots[0].count, 2u);
  // Dates are tallied as text: 12/31/91 and 31.12.91 stay two names.
  EXPECT_EQ(names(kv.DateTally), (std::vector<std::string>{"12/31/91", "31.12.91", "01/01/92"}));
  EXPECT_EQ(kv.DateTally.slots[0].count, 2u);
  EXPECT_EQ(names(kv.FrequencyTally), (std::vector<std::string>{"144.650", "430.675"}));
  EXPECT_EQ(kv.FrequencyTally.slots[1].count, 2u);
}

// A value at the very end of a line is found the same as one with more of the line behind it.
TEST(ScanLog, FieldsAtTheLineEndCountWithTheOthers) {
  const std::string full = entryLine("12/31/91", "144.650", '<', "PA3") + "\r\n";
  // Cut after column 53, the line has 3 bytes left from the start of the call. That is too few for
  // an eight-byte load, so tallyField packs the name the other way, and both ways must give the
  // same key.
  const std::string callAtEnd = entryLine("12/31/91", "144.650", '<', "PA3").substr(0, 53) + "\r\n";
  // The same for the frequency, whose 7 characters end the line at column 49.
  const std::string frequencyAtEnd = entryLine("12/31/91", "144.650").substr(0, 49) + "\r\n";
  // This line is suspect, with its "-" at column 10, yet it is an entry and its date counts; one
  // suspect line is far from the limit.
  const std::string dateOnly = "12/31/91 -\r\n";
  scan(full + callAtEnd + frequencyAtEnd + dateOnly + full);
  ASSERT_EQ(names(kv.CallTally), (std::vector<std::string>{"PA3"}));
  // The call is in both full lines and in the one cut after it, 3 in all. The line cut after the
  // frequency makes 4 frequencies, and the date alone makes 5 dates.
  EXPECT_EQ(kv.CallTally.slots[0].count, 3u);
  ASSERT_EQ(names(kv.FrequencyTally), (std::vector<std::string>{"144.650"}));
  EXPECT_EQ(kv.FrequencyTally.slots[0].count, 4u);
  ASSERT_EQ(names(kv.DateTally), (std::vector<std::string>{"12/31/91"}));
  EXPECT_EQ(kv.DateTally.slots[0].count, 5u);
}

// Counts go past 65,535 (a log of years).
TEST(ScanLog, CountsBeyondSixteenBits) {
  std::string log;
  const std::string line = entryLine("01/02/92") + "\n";
  for (int i = 0; i < 70000; ++i) log += line;
  scan(log);
  EXPECT_EQ(kv.TotalLines, 70000u);
  ASSERT_EQ(kv.CallTally.slots.size(), 1u);
  // A 16-bit count would have wrapped round to 4,464 here.
  EXPECT_EQ(kv.CallTally.slots[0].count, 70000u);
}

// Every table against a plain count in first-appearance order, over a log that takes each way
// a value can be counted: channels that first fit the small tables' memo and then outgrow it,
// calls that make their index grow many times, short lines between the usual ones, and runs of
// one date.
TEST(ScanLog, CountsMatchAPlainTallyOverManyValues) {
  struct Plain {
    std::vector<std::string> order;
    std::map<std::string, uint32_t> counts;
    void add(const std::string& v) {
      // A new name starts at 0 in the map and the old value is what gets compared, so a name
      // enters the order once, at its first appearance.
      if (counts[v]++ == 0) order.push_back(v);
    }
  };
  Plain calls, dates, frequencies;
  std::string log;
  uint64_t seed = 7;
  const auto next = [&](uint32_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    // The upper bits are taken because the low bits of such a generator repeat after short
    // periods.
    return static_cast<uint32_t>(seed >> 33) % n;
  };
  const int kLines = 30000;
  for (int i = 0; i < kLines; ++i) {
    char date[16], frequency[16], call[16];
    std::snprintf(date, sizeof date, "%02d/%02d/92", 1 + i / 2500, 1 + (i / 100) % 28);
    // 40 channels for the first third of the log, then 200.
    std::snprintf(frequency, sizeof frequency, "%03u.%03u", 144 + next(i < kLines / 3 ? 2 : 10),
                  next(20) * 25);
    // Calls have 4 to 6 characters and no "-", such as A0AB or Z399AB, so the scan cuts nothing
    // off and the plain tally can take the text as it is. Up to 10,400 different calls are
    // possible.
    std::snprintf(call, sizeof call, "%c%uAB", 'A' + static_cast<char>(next(26)), next(400));
    if (i % 97 == 0) {
      // The frequency at the line's end: no call, and not the usual entry's length.
      log += entryLine(date, frequency).substr(0, 49) + "\r\n";
    } else {
      log += entryLine(date, frequency, '<', call) + "\r\n";
      // Added here alone, since the lines cut at column 49 carry no call, while date and frequency
      // below count for both kinds.
      calls.add(call);
    }
    dates.add(date);
    frequencies.add(frequency);
  }
  scan(log);
  ASSERT_EQ(kv.TotalLines, static_cast<uint32_t>(kLines));
  for (const auto& [table, plain] : {std::pair<const Tally*, const Plain*>{&kv.CallTally, &calls},
                                     {&kv.DateTally, &dates},
                                     {&kv.FrequencyTally, &frequencies}}) {
    // This has to hold before the counts are compared: at() throws for a name that the plain tally
    // lacks.
    ASSERT_EQ(names(*table), plain->order);
    for (const TallySlot& slot : table->slots)
      EXPECT_EQ(slot.count, plain->counts.at(slot.name)) << std::string(slot.name);
  }
}

int countMarks(const con::Screen& screen) {
  int marks = 0;
  for (int y = 0; y < con::kScreenRows; ++y) {
    for (int x = 0; x < con::kScreenColumns; ++x) {
      const con::Cell& cell = screen.at(x, y);
      // Code 4 is the diamond of the PC set, which rowText returns as U+2666 in the test below.
      if (cell.ch == 4) {
        EXPECT_EQ(cell.attr, 0x0F) << "marks are bright";
        ++marks;
      }
    }
  }
  return marks;
}

TEST(ScanLog, ProgressMarkEveryThirtyLines) {
  struct Case {
    int lines, marks;
  };
  // The last case gives 85 marks, more than the 80 columns of a row, so the count must hold across
  // the wrap too.
  const Case cases[] = {{0, 0}, {29, 0}, {30, 1}, {59, 1}, {90, 3}, {30 * 85, 85}};
  for (const Case& c : cases) {
    std::string log;
    for (int i = 0; i < c.lines; ++i) log += entryLine("01/02/92") + "\r\n";
    const auto result = scan(log);
    EXPECT_EQ(countMarks(result.screen), c.marks) << c.lines << " lines";
    // The lines since the last mark remain in the counter: 59 lines give one mark and leave 29.
    EXPECT_EQ(kv.ProgressCount, c.lines % 30) << c.lines << " lines";
  }
  // Marks stand side by side and wrap at the window edge.
  std::string log;
  for (int i = 0; i < 30 * 85; ++i) log += entryLine("01/02/92") + "\r\n";
  const auto result = scan(log);
  std::string fullRow;
  for (int i = 0; i < 80; ++i) fullRow += "\u2666";
  EXPECT_EQ(con::testing::rowText(result.screen, 0), fullRow);
  EXPECT_EQ(con::testing::rowText(result.screen, 1), "\u2666\u2666\u2666\u2666\u2666");
}

TEST(ScanLog, SeventhSuspectLineRejectsTheLog) {
  const std::string entry = entryLine("01/02/92", "144.650", '<', "AAA") + "\r\n";
  const std::string late = entryLine("01/03/92", "144.650", '<', "LATE") + "\r\n";
  // The line "short line" has 10 characters and no "-", which makes it suspect; with the entry
  // before them this is 7 lines.
  std::string six = entry;
  for (int i = 0; i < 6; ++i) six += "short line\r\n";

  // Six suspect lines are accepted.
  auto result = scan(six + late);
  EXPECT_EQ(kv.TotalLines, 8u);
  EXPECT_EQ(kv.SuspectLines, 6u);
  EXPECT_EQ(names(kv.CallTally), (std::vector<std::string>{"AAA", "LATE"}));
  EXPECT_EQ(result.screen.bellCount(), 0u);

  // The seventh ends the scan; what came before it is kept.
  con::HeadlessBackend backend(false);
  con::FakeFileSystem fs;
  // The seventh suspect line is also an entry by its separator. The scan tests for suspect lines
  // before it tallies, so 12/31/91 must be missing from the dates below.
  fs.addFile("/LOG.KV", six + "12/31/91\r\n" + late);
  con::testing::Run run;
  run.files = &fs;
  result = con::testing::runProgram(
      run,
      [](const std::vector<std::string>&) {
        kv = State{};
        if (openLog("C:/LOG.KV", &kv.LogFile) != 0) return 1;
        scanLog();
        return 0;
      },
      &backend);
  EXPECT_EQ(result.exitCode, 0);
  // One entry, six short lines and the rejected line, which is counted before it is judged; the
  // late entry is not reached.
  EXPECT_EQ(kv.TotalLines, 8u);
  EXPECT_EQ(kv.SuspectLines, 7u);
  EXPECT_EQ(names(kv.CallTally), (std::vector<std::string>{"AAA"}));
  EXPECT_EQ(names(kv.DateTally), (std::vector<std::string>{"01/02/92"}));
  EXPECT_EQ(result.screen.bellCount(), 1u);
  con::testing::expectScreen(result.screen, {"", "", "This does not look like a valid logfile !"});
  // The message is held for a while before scanLog returns, which the backend's own clock shows;
  // that is why this run brings its own backend.
  EXPECT_GE(backend.clock(), 2000);
  EXPECT_EQ(fs.openHandles(), 0);
}

}  // namespace
}  // namespace kvlog
