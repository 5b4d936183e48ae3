/*
 * Runs the report in memory: a command line, a fake file system and an environment go into
 * reportMain, and the exit code and the two captured streams come back to be compared. Several
 * tests are tables run by one loop, with the expected text written out. The logs come from the
 * kvlog fixtures, so the expected totals follow from the entries added here. ChangingFiles alters
 * the log in the middle of a run, to show that the report keeps to the file and the size it
 * opened. The last test calls the text functions directly, without a run.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/testing/fake_files.h"
#include "console/testing/support.h"
#include "kvlog/test_fixtures.h"
#include "report/test_run.h"
#include "report/text.h"

namespace report {
namespace {

using kvlog::fixtures::entryLine;
using kvlog::fixtures::heading;
using testing::Result;
using testing::runReport;

// Both date forms, a frequency with a leading blank, a station number, no direction, a PC
// letter in a call (0x94, o with diaeresis) and a date field that is no date.
std::string smallLog() {
  // Five entries after a heading of five lines, hence 10 lines and 5 connections in the summaries
  // below. The four different date texts give 4 days, although 11/28/91 and 28.11.91 are the same
  // day. PA3ABC and PA3ABC-12 are tallied as one call, but a search row keeps the number. A change
  // here shifts the expected text of several tests.
  return heading() + entryLine("11/28/91", "144.650", '<', "PA3ABC") + "\r\n" +
         entryLine("28.11.91", " 14.103", '>', "DL1XYZ-2") + "\r\n" +
         entryLine("29.11.24", "144.650", ' ', "PA3ABD") + "\r\n" +
         entryLine("ab.cd.ef", "438.300", '<', "\x94ON") + "\r\n" +
         entryLine("11/28/91", "144.650", '>', "PA3ABC-12") + "\r\n";
}

// Compares the complete output, so a changed column, row order, blank or line end fails. The cases
// also fix what is shown for a value that is missing: an empty field between its tabs, as for the
// ISO date of ab.cd.ef or the direction of PA3ABD.
TEST(Report, EachCommandOnASmallLog) {
  con::FakeFileSystem fs;
  fs.addFile("/kv/LOG.KV", smallLog());
  const std::string bytes = std::to_string(smallLog().size());
  // Worked values: 144.650 has 3 of 5 connections, a share of 60.00; per_day is 5 connections over
  // 4 days in whole numbers, 1; an entry from 23:58 to 00:12 runs past midnight and lasts 14
  // minutes. The term "pa" is reported as PA, and it finds three calls that begin with it.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } kCases[] = {
      {{"calls"}, "call\tcount\nPA3ABC\t2\nDL1XYZ\t1\nPA3ABD\t1\n\xC3\xB6ON\t1\n"},
      {{"sorted"}, "call\tcount\nDL1XYZ\t1\nPA3ABC\t2\nPA3ABD\t1\n\xC3\xB6ON\t1\n"},
      {{"dates"},
       "logged\tdate\tcount\n11/28/91\t1991-11-28\t2\n28.11.91\t1991-11-28\t1\n"
       "29.11.24\t2024-11-29\t1\nab.cd.ef\t\t1\n"},
      {{"frequencies"},
       "frequency\tcount\tshare\tlogged\n144.650\t3\t60.00\t\"144.650\"\n"
       "14.103\t1\t20.00\t\" 14.103\"\n438.300\t1\t20.00\t\"438.300\"\n"},
      {{"search", "call", "pa"},
       "date\tstart\tend\tfrequency\tcall\tminutes\tdirection\tlogged_date\n"
       "1991-11-28\t23:58\t00:12\t144.650\tPA3ABC\t14\tin\t11/28/91\n"
       "2024-11-29\t23:58\t00:12\t144.650\tPA3ABD\t14\t\t29.11.24\n"
       "1991-11-28\t23:58\t00:12\t144.650\tPA3ABC-12\t14\tout\t11/28/91\n"},
      // Both date forms of the same day; the term is taken as typed.
      {{"search", "date", "28.11"},
       "date\tstart\tend\tfrequency\tcall\tminutes\tdirection\tlogged_date\n"
       "1991-11-28\t23:58\t00:12\t144.650\tPA3ABC\t14\tin\t11/28/91\n"
       "1991-11-28\t23:58\t00:12\t14.103\tDL1XYZ-2\t14\tout\t28.11.91\n"
       "1991-11-28\t23:58\t00:12\t144.650\tPA3ABC-12\t14\tout\t11/28/91\n"},
      // The entry of a day that is no day of the calendar still says which it is.
      {{"search", "date", "ab.cd"},
       "date\tstart\tend\tfrequency\tcall\tminutes\tdirection\tlogged_date\n"
       "\t23:58\t00:12\t438.300\t\xC3\xB6ON\t14\tin\tab.cd.ef\n"},
      {{"--log", "/kv/LOG.KV", "summary", "call", "pa"},
       "name\tvalue\npath\t/kv/LOG.KV\nbytes\t" + bytes +
           "\nlines\t10\nconnections\t5\ndays\t4\ncalls\t4\nfrequencies\t3\nper_day\t1\n"
           "term\tPA\nfound\t3\naverage_minutes\t14.0\n"},
      // KVDIR in any case, as kvlog finds it; nothing found gives the average 0.
      {{"summary", "freq", "145.000"},
       "name\tvalue\npath\t/kv/LOG.KV\nbytes\t" + bytes +
           "\nlines\t10\nconnections\t5\ndays\t4\ncalls\t4\nfrequencies\t3\nper_day\t1\n"
           "term\t145.000\nfound\t0\naverage_minutes\t0\n"},
  };
  for (const auto& c : kCases) {
    // The directory is /kv and KVDIR says /KV, so a run without --log has to find the log in spite
    // of the case. The path it then prints is the one on the file system, /kv/LOG.KV.
    const Result r = runReport(c.args, fs, {{"KVDIR", "/KV"}});
    EXPECT_EQ(r.code, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
}

// A logged date that is no day of the calendar has no ISO date, in the dates and the rows;
// the 29th of February is one in 2000 and none in 1979.
TEST(Report, NoIsoDateForADayTheCalendarLacks) {
  con::FakeFileSystem fs;
  // With slashes the month comes first, with dots the day: 04/31/91 is a 31st of April and
  // 31.02.79 a 31st of February. The two real days among them show that the column is filled when
  // it can be.
  fs.addFile("/kv/LOG.KV", heading() + entryLine("02/30/00") + "\r\n" + entryLine("31.02.79") +
                               "\r\n" + entryLine("02/29/00") + "\r\n" + entryLine("29.02.79") +
                               "\r\n" + entryLine("04/31/91") + "\r\n" + entryLine("12/31/91") +
                               "\r\n");
  const Result dates = runReport({"dates"}, fs);
  EXPECT_EQ(dates.code, 0) << dates.err;
  EXPECT_EQ(dates.out,
            "logged\tdate\tcount\n02/30/00\t\t1\n31.02.79\t\t1\n02/29/00\t2000-02-29\t1\n"
            "29.02.79\t\t1\n04/31/91\t\t1\n12/31/91\t1991-12-31\t1\n");
  const Result rows = runReport({"search", "all"}, fs);
  EXPECT_EQ(rows.code, 0) << rows.err;
  // Takes the text before the first tab of each row and ends it with a bar, so that an empty date
  // still leaves a trace. Two empty dates, 2000-02-29, two more empty ones and 1991-12-31 give the
  // text expected below.
  std::istringstream lines(rows.out);
  std::string line, dateColumn;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) dateColumn += line.substr(0, line.find('\t')) + "|";
  EXPECT_EQ(dateColumn, "||2000-02-29|||1991-12-31|") << rows.out;
}

// KVDIR and the terms are UTF-8 on the command line and PC codes in the log, as in kvlog.
TEST(Report, Utf8KvdirAndCallTerm) {
  con::FakeFileSystem fs;
  // The log has 0x99, the capital O with diaeresis, and the term below has the small one, so the
  // match must ignore case beyond the ASCII letters. The literal is split after \x99 because A and
  // B are hex digits and would be read as part of the escape.
  fs.addFile("/home/op/K\xc3\xb6ln/LOG.KV", heading() +
                                                entryLine("11/28/91", "144.650", '<',
                                                          "DL1\x99"
                                                          "AB") +
                                                "\r\n");
  const Result r =
      runReport({"search", "call", "dl1\xc3\xb6"}, fs, {{"KVDIR", "/home/op/K\xc3\xb6ln"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "date\tstart\tend\tfrequency\tcall\tminutes\tdirection\tlogged_date\n"
            "1991-11-28\t23:58\t00:12\t144.650\tDL1\xc3\x96"
            "AB\t14\tin\t11/28/91\n");
}

// A command line that cannot be used ends with code 2, a log that cannot be found, read or
// accepted with code 1. In both cases standard output stays empty and standard error gets one line
// that starts with the program's name, which a script can rely on.
TEST(Report, BadCommandLinesAndLogs) {
  std::string shortLines = heading();
  for (int i = 0; i < 7; ++i) shortLines += "a short line\r\n";
  // Long lines of bytes from the PC set's upper half: never suspect, never an entry.
  std::string randomBytes;
  // A generator with a fixed start, so that the bytes are the same in every run. Its unsigned
  // arithmetic wraps at 32 bits, which is well defined.
  uint32_t x = 12345;
  for (int line = 0; line < 20; ++line) {
    for (int i = 0; i < 100; ++i) {
      x = x * 1103515245 + 12345;
      // The top byte of x with its high bit set lies in 0x80 to 0xFF. No carriage return, line
      // feed or code 26 can come out, so a line stays 100 bytes long and the log is not ended
      // early.
      randomBytes.push_back(static_cast<char>(0x80 | (x >> 24)));
    }
    randomBytes += "\r\n";
  }

  // The last three members have defaults, so a case that stops after its message runs on the small
  // log, with KVDIR=/kv and without a read error. A case that needs a later member has to spell
  // out the ones before it.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string message;  // a part of the one line on standard error
    std::string log = smallLog();
    std::map<std::string, std::string> env = {{"KVDIR", "/kv"}};
    int readFault = 0;
  } kCases[] = {
      {"no command", {}, 2, "missing command"},
      {"unknown command", {"callz"}, 2, "unknown command 'callz'"},
      {"unknown option", {"--jsn", "calls"}, 2, "unrecognized option '--jsn'"},
      {"--log without its file", {"calls", "--log"}, 2, "'--log' needs a FILE"},
      {"an argument too many", {"calls", "PA"}, 2, "unexpected argument 'PA'"},
      {"search without an item", {"search"}, 2, "call, freq or date"},
      {"search of an unknown item", {"search", "qrg", "144.650"}, 2, "not 'qrg'"},
      {"missing term", {"search", "call"}, 2, "search call needs a TERM"},
      {"missing term after summary", {"summary", "date"}, 2, "summary date needs a TERM"},
      {"empty term", {"search", "call", ""}, 2, "is empty"},
      {"frequency of eight characters", {"search", "freq", "144.6500"}, 2, "at most 7"},
      {"frequency of blanks", {"summary", "freq", "  "}, 2, "is empty"},
      {"date with a slash", {"search", "date", "14/02"}, 2, "like 14.02"},
      {"date of four digits", {"summary", "date", "1402"}, 2, "like 14.02"},
      {"no KVDIR", {"calls"}, 1, "no path to the KVDIR is assigned", smallLog(), {}},
      // The path tried as the user would type it: KVDIR's names as given, the host's separator.
      {"no log where KVDIR points",
       {"calls"},
       1,
       "cannot find /elsewhere/LOG.KV (from KVDIR)",
       smallLog(),
       {{"KVDIR", "/elsewhere"}}},
      {"no directory where KVDIR points",
       {"calls"},
       1,
       "cannot find /Kv/Old/LOG.KV (from KVDIR)",
       smallLog(),
       {{"KVDIR", "/Kv\\Old\\"}}},
      {"--log of a directory", {"--log", "/kv", "calls"}, 1, "cannot open /kv: Is a directory"},
      {"--log of a missing file", {"--log=/kv/LOG.OLD", "dates"}, 1, "cannot open /kv/LOG.OLD"},
      {"unreadable log",
       {"summary"},
       1,
       "cannot read /kv/LOG.KV",
       smallLog(),
       {{"KVDIR", "/kv"}},
       EIO},
      {"seven short lines", {"calls"}, 1, "does not look like a valid logfile", shortLines},
  };
  for (const auto& c : kCases) {
    // A new file system for each case, so that a read error set for one does not reach the next.
    con::FakeFileSystem fs;
    // A directory that exists but holds no log, as opposed to /Kv/Old, which does not exist at
    // all. Both must end in the same kind of message.
    fs.addDirectory("/elsewhere");
    fs.addFile("/kv/LOG.KV", c.log);
    // The error is set on reads alone: the log is found and opened, and the message has to be
    // "cannot read" and not "cannot open".
    if (c.readFault) fs.failOn(con::FakeFileSystem::Op::Read, c.readFault);
    const Result r = runReport(c.args, fs, c.env);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with("kvlog-report: ")) << c.what << ": " << r.err;
    // The first line end must also be the last character. Empty text would pass this line, since
    // npos equals 0 - 1 in size_t, but the check of the prefix above has already failed it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line, " << r.err;
  }

  // Random bytes are a log without entries: every count 0, and no average over no days.
  con::FakeFileSystem fs;
  fs.addFile("/kv/LOG.KV", randomBytes);
  const Result r = runReport({"summary", "all"}, fs);
  EXPECT_EQ(r.code, 0) << r.err;
  // 20 lines of 100 bytes and a line end of two make 2040 bytes. The connections are the lines
  // less the five of a heading, 15, whether or not they read as entries. With 0 days per_day is
  // left empty instead of dividing by zero, and the term of "all" is shown as *.
  EXPECT_EQ(r.out,
            "name\tvalue\npath\t/kv/LOG.KV\nbytes\t2040\nlines\t20\nconnections\t15\ndays\t0\n"
            "calls\t0\nfrequencies\t0\nper_day\t\nterm\t*\nfound\t0\naverage_minutes\t0\n");
}

TEST(Report, HelpAndVersion) {
  con::FakeFileSystem fs;  // neither reads a log
  // There is neither a KVDIR nor a log, so the command "calls" would fail if it were run. The help
  // has to win even when it comes after a command.
  const Result help = runReport({"calls", "--help"}, fs, {});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kvlog-report [--log FILE] [--json] COMMAND\n"));
  EXPECT_EQ(help.err, "");
  const Result version = runReport({"--version"}, fs, {});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.starts_with("kvlog-report ")) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(Report, AFailedWriteIsAnError) {
  con::FakeFileSystem fs;
  fs.addFile("/kv/LOG.KV", smallLog());
  // The first vector is written with its type because the list takes its element type from it; the
  // bare braces of the others could not supply one. Help and version are included since their text
  // can be lost to a full disk just as data can.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"calls"}, {"--help"}, {"--version"}}) {
    std::string err;
    // Streams made by hand, as those of runReport accept every write. The input is left empty
    // because none of these commands reads it.
    const Streams io{[](std::string_view) { return ENOSPC; },
                     [&](std::string_view line) { err.append(line); }, nullptr};
    std::map<std::string, std::string> env = {{"KVDIR", "/kv"}};
    EXPECT_EQ(reportMain(args, io, con::testing::platformOf(&fs, env)), 1) << args[0];
    EXPECT_EQ(err, "kvlog-report: cannot write the output: No space left on device\n") << args[0];
  }
}

// kvlog's frequency rows are its fields as logged: those that differ only in blanks are rows
// of their own, and a search for the frequency as the rows write it finds them all.
TEST(Report, FrequenciesThatDifferInBlanks) {
  con::FakeFileSystem fs;
  // Both forms fill the seven characters of the field, with the blank in front or behind. They are
  // three entries of one frequency, but two different texts in the log.
  fs.addFile("/kv/LOG.KV", heading() + entryLine("11/28/91", " 14.103") + "\r\n" +
                               entryLine("11/28/91", "14.103 ") + "\r\n" +
                               entryLine("11/28/91", " 14.103") + "\r\n" +
                               entryLine("11/28/91", "144.650") + "\r\n");
  const std::string rowEnd = "\t23:58\t00:12\t14.103\tPA3ABC\t14\tin\t11/28/91\n";
  const std::string header = "date\tstart\tend\tfrequency\tcall\tminutes\tdirection\tlogged_date\n";
  // The length of the term decides. " 14.103 " has eight characters and loses its blanks, which
  // leaves the six of "14.103"; both find all three entries. Exactly seven characters are compared
  // blanks and all, so " 14.103" finds two entries and "14.103 " one. In JSON the share is a
  // string, which keeps its two decimals, while the counts are numbers.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } kCases[] = {
      {{"frequencies"},
       "frequency\tcount\tshare\tlogged\n14.103\t2\t50.00\t\" 14.103\"\n"
       "14.103\t1\t25.00\t\"14.103 \"\n144.650\t1\t25.00\t\"144.650\"\n"},
      {{"--json", "frequencies"},
       "{\"frequency\":\"14.103\",\"count\":2,\"share\":\"50.00\",\"logged\":\" 14.103\"}\n"
       "{\"frequency\":\"14.103\",\"count\":1,\"share\":\"25.00\",\"logged\":\"14.103 \"}\n"
       "{\"frequency\":\"144.650\",\"count\":1,\"share\":\"25.00\",\"logged\":\"144.650\"}\n"},
      {{"search", "freq", "14.103"},
       header + "1991-11-28" + rowEnd + "1991-11-28" + rowEnd + "1991-11-28" + rowEnd},
      {{"search", "freq", " 14.103 "},
       header + "1991-11-28" + rowEnd + "1991-11-28" + rowEnd + "1991-11-28" + rowEnd},
      {{"search", "freq", " 14.103"}, header + "1991-11-28" + rowEnd + "1991-11-28" + rowEnd},
      // Seven characters are the field as kvlog's search takes it.
      {{"search", "freq", "14.103 "}, header + "1991-11-28" + rowEnd},
      {{"--json", "summary", "freq", "14.103"},
       "{\"path\":\"/kv/LOG.KV\",\"bytes\":558,\"lines\":9,\"connections\":4,\"days\":1,"
       "\"calls\":1,\"frequencies\":3,\"per_day\":4,\"term\":\"14.103\",\"found\":3,"
       "\"average_minutes\":14.0}\n"},
  };
  for (const auto& c : kCases) {
    const Result r = runReport(c.args, fs);
    EXPECT_EQ(r.code, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

// A log on a file system whose log changes when a given read comes: cut short, grown, or
// replaced by another file under its name (or that between the report's two opens of it).
class ChangingFiles : public con::FakeFileSystem {
 public:
  // Truncate and Grow write new contents under the log's name; the other two put a different file
  // in its place.
  enum class Change { Truncate, Grow, Replace, ReplaceAtSecondOpen };
  ChangingFiles(std::string log, Change change, int atRead)
      : log_(std::move(log)), change_(change), atRead_(atRead) {
    addFile("/kv/LOG.KV", log_);
    // Small reads spread the log over many calls, so that a read number can be picked that falls
    // inside a pass.
    limitReads(512);
  }
  int openRead(const std::string& path, con::FileHandle* out) override {
    // The replacement comes before the open is passed on, so the second open gets the new file
    // while the first still has the old one. Opens are counted for this change only.
    if (change_ == Change::ReplaceAtSecondOpen && ++opens_ == 2) replace();
    return FakeFileSystem::openRead(path, out);
  }
  int read(con::FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    // The count runs over both passes and starts at 1. It equals atRead_ once, so the change
    // happens once, just before that read is served; an atRead_ of 0 never matches.
    if (++reads_ == atRead_) {
      if (change_ == Change::Replace) {
        replace();
      } else {
        con::FileHandle h = -1;
        create("/kv/LOG.KV", 0644, false, &h);
        // With full reads of 512 bytes the fifth starts at byte 2048, beyond the 1000 bytes left,
        // and meets the end at once.
        const std::string data = change_ == Change::Grow ? grown() : log_.substr(0, 1000);
        std::size_t put = 0;
        write(h, data.data(), data.size(), &put);
        close(h);
      }
    }
    return FakeFileSystem::read(file, buffer, size, got);
  }

 private:
  // The old log followed by its entries again, without a second heading. The old bytes stay where
  // they were, so a reader that stops at the old size sees no difference, and one that goes on
  // counts 400 entries instead of 200.
  std::string grown() const { return log_ + log_.substr(heading().size()); }
  // The new file is complete before it takes over the name. A handle opened earlier goes on
  // reading the old file, as rename leaves open files alone.
  void replace() {
    addFile("/kv/NEW.KV", grown());
    rename("/kv/NEW.KV", "/kv/LOG.KV");
  }
  std::string log_;
  Change change_;
  int atRead_;
  int reads_ = 0, opens_ = 0;
};

TEST(Report, ALogIsReadToItsSizeAtTheOpen) {
  std::string log = heading();
  for (int i = 0; i < 200; ++i) log += entryLine("11/28/91") + "\r\n";
  // The full reads, one for the rest and one that finds the end: 1300 bytes take 512, 512, 276 and
  // 0, and 1300 / 512 + 2 is 4. Adding 5 lands well inside the second pass, the search. For an
  // exact multiple of 512 this is one too many, which the 5 has room for.
  const int readsOfAPass = static_cast<int>(log.size() / 512) + 2;  // with the end's
  using Change = ChangingFiles::Change;
  constexpr std::size_t kSome = SIZE_MAX;  // some rows, fewer than all
  const struct {
    const char* what;
    std::vector<std::string> args;
    Change change;
    int atRead;
    // 201 is the header and 200 rows; 12 is the header and the eleven values of a summary. Tallies
    // and summaries print nothing until all reading has succeeded, hence 0 after a cut. A search
    // prints rows as it finds them, so some are already out when the cut is met.
    std::size_t lines;  // on standard output: the rows and their header
  } kCases[] = {
      {"cut during the scan", {"calls"}, Change::Truncate, 5, 0},
      {"cut during the search", {"search", "all"}, Change::Truncate, readsOfAPass + 5, kSome},
      {"cut during a summary's search", {"summary", "all"}, Change::Truncate, readsOfAPass + 5, 0},
      {"grown during the scan", {"summary", "all"}, Change::Grow, 5, 12},
      {"grown during the search", {"search", "all"}, Change::Grow, readsOfAPass + 5, 201},
      {"replaced during the scan", {"search", "all"}, Change::Replace, 5, 201},
      {"replaced between the opens", {"search", "all"}, Change::ReplaceAtSecondOpen, 0, 0},
  };
  for (const auto& c : kCases) {
    ChangingFiles fs(log, c.change, c.atRead);
    const Result r = runReport(c.args, fs);
    const auto lines = static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
    // The number of rows that got out depends on buffering, so only its limits are checked: the
    // header with at least one row, and fewer than all 200.
    if (c.lines == kSome) {
      EXPECT_GT(lines, 1u) << c.what;
      EXPECT_LT(lines, 201u) << c.what;
    } else {
      EXPECT_EQ(lines, c.lines) << c.what;
    }
    if (c.change == Change::ReplaceAtSecondOpen) {
      EXPECT_EQ(r.code, 1) << c.what;
      EXPECT_EQ(r.err, "kvlog-report: /kv/LOG.KV was replaced while it was opened\n") << c.what;
    } else if (c.change == Change::Truncate) {
      EXPECT_EQ(r.code, 1) << c.what;
      EXPECT_TRUE(
          r.err.starts_with("kvlog-report: /kv/LOG.KV became shorter while it was read: "
                            "it ended at byte "))
          << c.what << ": " << r.err;
      // The size named is that at the open, not the size after the cut.
      EXPECT_TRUE(
          r.err.ends_with(" of the " + std::to_string(log.size()) + " it had when it was opened\n"))
          << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
      EXPECT_EQ(r.err, "") << c.what;
      if (c.args[0] == "summary") {
        // The first count comes from the scan and the second from the search, so both passes must
        // have stopped at the old size.
        EXPECT_NE(r.out.find("\nconnections\t200\n"), std::string::npos) << c.what;
        EXPECT_NE(r.out.find("\nfound\t200\n"), std::string::npos) << c.what;
      }
    }
  }
}

// --log - reads standard input, to its end: the bytes are all it gave, code 26 or not.
TEST(Report, LogFromStandardInput) {
  con::FakeFileSystem fs;
  // The text after code 26 counts in the bytes but adds nothing to the 10 lines. It is a literal
  // of its own because its first letters are hex digits, which \x1a would swallow.
  const std::string log = smallLog() + "\x1a" + "after the end\r\n";
  // The input arrives at most seven bytes at a time, so lines are cut across reads and have to be
  // put together again.
  const Result summary = runReport({"--log", "-", "summary", "call", "PA"}, fs, {}, log);
  EXPECT_EQ(summary.code, 0) << summary.err;
  EXPECT_EQ(summary.out, "name\tvalue\npath\t-\nbytes\t" + std::to_string(log.size()) +
                             "\nlines\t10\nconnections\t5\ndays\t4\ncalls\t4\nfrequencies\t3\n"
                             "per_day\t1\nterm\tPA\nfound\t3\naverage_minutes\t14.0\n");
  // The option may follow the command and take its value after an equals sign. Six lines are the
  // header and the five entries.
  const Result search = runReport({"search", "all", "--log=-"}, fs, {}, log);
  EXPECT_EQ(search.code, 0) << search.err;
  EXPECT_EQ(std::count(search.out.begin(), search.out.end(), '\n'), 6) << search.out;
  // Two short lines are too few to refuse the log, unlike the seven after a heading above: the
  // result is a header without rows, and code 0.
  const Result shortLines = runReport({"--log", "-", "dates"}, fs, {}, "x\r\ny\r\n");
  EXPECT_EQ(shortLines.code, 0) << shortLines.err;
  EXPECT_EQ(shortLines.out, "logged\tdate\tcount\n");

  std::string err;
  // The read reports 0 bytes together with an error. The error must be looked at first, or the
  // failure would pass for the end of an empty log.
  const Streams failing{[](std::string_view) { return 0; },
                        [&](std::string_view line) { err.append(line); },
                        [](void*, std::size_t, std::size_t* got) {
                          *got = 0;
                          return EIO;
                        }};
  EXPECT_EQ(reportMain({"--log", "-", "calls"}, failing, con::testing::platformOf(&fs)), 1);
  EXPECT_EQ(err, "kvlog-report: cannot read the standard input: Input/output error\n");
}

TEST(ReportText, JsonStringsAndHostPaths) {
  const struct {
    std::string text, json, tsv;
  } kCases[] = {
      {"plain", "\"plain\"", "plain"},
      {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\"", "a \"b\" \\c"},
      {"tab\there\nline\x1f", "\"tab\\u0009here\\u000aline\\u001f\"",
       "tab\xEF\xBF\xBDhere\xEF\xBF\xBDline\xEF\xBF\xBD"},
      {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xBB", "\"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xBB\"",
       "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xBB"},
      // Latin-1, a cut character, an overlong form, a surrogate, beyond U+10FFFF.
      {"K\xF6ln", "\"K\xEF\xBF\xBDln\"", "K\xEF\xBF\xBDln"},
      {"end\xE2\x82", "\"end\xEF\xBF\xBD\xEF\xBF\xBD\"", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    std::string json;
    // Cleaning the text first and leaving that to appendJsonString must give the same string, so a
    // caller may do either.
    appendJsonString(json, hostText(c.text, true));
    EXPECT_EQ(json, c.json) << c.text;
    std::string direct;
    appendJsonString(direct, c.text);
    EXPECT_EQ(direct, c.json) << c.text;
    EXPECT_EQ(hostText(c.text, false), c.tsv) << c.text;
  }
  // The PC set as the screens show it: box and face glyphs, trimmed of the padding blanks.
  EXPECT_EQ(logText("  \x01\xC9\x94 "), "\xE2\x98\xBA\xE2\x95\x94\xC3\xB6");
  // The bell and the backspace, which act on kvlog's screen, are glyphs here.
  EXPECT_EQ(logText("\x07\x08"), "\xE2\x80\xA2\xE2\x97\x98");
}

}  // namespace
}  // namespace report
