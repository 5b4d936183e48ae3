/*
 * Runs the adif command through runReport on a fake file system and checks its exit code, standard
 * output and standard error; splitSsid, bandOf and utcOfLocal are also called directly. entry
 * builds a log line, addLogAndZones puts the log and copies of the host's zone files in place, and
 * records and fieldsOf take the written ADIF file apart again. What the zone cases expect depends
 * on the host: where hostHasZones says no, they expect an exit code of 2 and a message that names
 * --utc-offset. Each run gets a file system of its own test or case, so no case sees another's
 * log.
 */
#include "report/adif.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/testing/fake_files.h"
#include "kvlog/test_fixtures.h"
#include "report/calendar.h"
#include "report/local_time.h"
#include "report/test_run.h"

namespace report {
namespace {

using kvlog::fixtures::heading;
using testing::Result;
using testing::runReport;

constexpr const char* kZoneDirectory = "/usr/share/zoneinfo";

// An entry of the log with its own times (hh:mm, five characters each).
std::string entry(std::string_view date, std::string_view start, std::string_view end,
                  std::string_view frequency = "144.650", char direction = '<',
                  std::string_view call = "PA3ABC") {
  // The fixture's line has fixed columns, and the times are written over it in place. Both have to
  // be five characters, blanks included (" 9:00"), or the columns behind them shift and the line
  // is read differently.
  std::string line = kvlog::fixtures::entryLine(date, frequency, direction, call);
  line.replace(9, 5, start);
  line.replace(26, 5, end);
  return line + "\r\n";
}

// The log, and for the zones the host's zone files at their places, in a fake file system.
void addLogAndZones(con::FakeFileSystem& fs, const std::string& entries) {
  // The heading comes first and the entries follow it; each entry already ends in its own CR and
  // LF, so the callers simply join them with +.
  fs.addFile("/kv/LOG.KV", heading() + entries);
  for (const char* zone : {"Europe/Amsterdam", "America/New_York"}) {
    const std::string path = std::string(kZoneDirectory) + "/" + zone;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // A zone file the host lacks fails to open and is not added, so the fake file system has the
    // same gaps as the host.
    if (file) fs.addFile(path, bytes.str());
  }
  // A file that exists but holds no zone data, so that "is no zone file" can be told from the
  // answer for a name with no file at all.
  fs.addFile("/usr/share/zoneinfo/Not/AZone", "# no zone file\n");
}

// The records of a file: what follows <EOH>, a line each.
std::vector<std::string> records(const std::string& file) {
  std::vector<std::string> lines;
  // The 6 is the length of "<EOH>" and its newline, so the file given here has to contain that
  // line. A file with a header and no records gives an empty list.
  std::istringstream in(file.substr(file.find("<EOH>\n") + 6));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The values of the named fields of a record, blank-separated; "-" for a field it lacks.
std::string fieldsOf(const std::string& record, const std::vector<std::string>& names) {
  std::string values;
  for (const std::string& name : names) {
    if (!values.empty()) values += ' ';
    // The bracket and the colon belong to the search: QSO_DATE must not be found in
    // <QSO_DATE_OFF:8>, nor CALL in <STATION_CALLSIGN:6>.
    const std::size_t at = record.find("<" + name + ":");
    if (at == std::string::npos) {
      values += '-';
      continue;
    }
    const std::size_t colon = at + name.size() + 1, close = record.find('>', at);
    // The value is cut by the length its tag states, not at the next blank, so a wrong length
    // shows up as a wrong value. In <FREQ:7>144.675 the 7 takes the whole frequency; a 6 would
    // give 144.67.
    const std::size_t length = std::stoul(record.substr(colon + 1, close - colon - 1));
    values += record.substr(close + 1, length);
  }
  return values;
}

const std::vector<std::string> kTimes = {"QSO_DATE", "TIME_ON", "QSO_DATE_OFF", "TIME_OFF"};

// The entries use both date forms of the log, 07/01/91 as month/day and 01.12.91 as day.month. A
// link that ends in an earlier hour than it began ends on the next day: 23:50 to 00:10 does, 10:50
// to 10:20 does not. The offset is subtracted from the logged time: 21:15 at -05:30 becomes 26:45,
// which is 02:45 of the next day, here the 29th of February 2000.
TEST(Adif, TimesByZoneOffsetOrAsLogged) {
  const bool zones = hostHasZones();
  const struct {
    const char* what;
    std::string entry;
    std::vector<std::string> options;
    std::string times;  // QSO_DATE TIME_ON QSO_DATE_OFF TIME_OFF
  } kCases[] = {
      {"summer time",
       entry("07/01/91", "18:00", "18:30"),
       {"--timezone", "Europe/Amsterdam"},
       "19910701 1600 19910701 1630"},
      {"winter time",
       entry("01.12.91", "18:00", "18:30"),
       {"--timezone=Europe/Amsterdam"},
       "19911201 1700 19911201 1730"},
      {"an hour the clock passed twice: its first reading, summer time",
       entry("29.09.91", "02:30", "02:45"),
       {"--timezone", "Europe/Amsterdam"},
       "19910929 0030 19910929 0045"},
      {"a time the clock skipped: as if it had not moved yet",
       entry("03/31/91", "02:30", "04:00"),
       {"--timezone", "Europe/Amsterdam"},
       "19910331 0130 19910331 0200"},
      {"a link across midnight",
       entry("12/31/91", "23:50", "00:10"),
       {"--timezone", "Europe/Amsterdam"},
       "19911231 2250 19911231 2310"},
      {"a link across midnight, as logged",
       entry("12/31/91", "23:50", "00:10"),
       {},
       "19911231 2350 19920101 0010"},
      {"the end hour decides the day, as for the minutes",
       entry("12/31/91", "10:50", "10:20"),
       {},
       "19911231 1050 19911231 1020"},
      {"an offset that moves a link to the previous day",
       entry("01.01.92", "00:30", "01:10"),
       {"--utc-offset", "+01:00"},
       "19911231 2330 19920101 0010"},
      {"an offset west of UTC",
       entry("02/28/00", "21:15", "23:59"),
       {"--utc-offset=-05:30"},
       "20000229 0245 20000229 0529"},
      {"a zone west of UTC, in the year 2024",
       entry("14.07.24", "20:00", "21:00"),
       {"--timezone", "America/New_York"},
       "20240715 0000 20240715 0100"},
  };
  for (const auto& c : kCases) {
    con::FakeFileSystem fs;
    addLogAndZones(fs, c.entry);
    std::vector<std::string> args = {"adif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = runReport(args, fs);
    // Both spellings, "--timezone ZONE" and "--timezone=ZONE", begin this way; the cases with an
    // offset or without options do not need zone files and run on every host.
    const bool byZone = !c.options.empty() && c.options[0].starts_with("--timezone");
    // Without zone files the command has to refuse with exit code 2 and point to the option that
    // works without them. No file is written then, so the checks below are skipped.
    if (byZone && !zones) {
      EXPECT_EQ(r.code, 2) << c.what;
      EXPECT_NE(r.err.find("--utc-offset"), std::string::npos) << c.what << ": " << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 0) << c.what << ": " << r.err;
    const std::vector<std::string> written = records(r.out);
    // ASSERT and not EXPECT, because the next check reads written[0].
    ASSERT_EQ(written.size(), 1u) << c.what << ": " << r.out;
    EXPECT_EQ(fieldsOf(written[0], kTimes), c.times) << c.what;
    // The note that the times are not converted has to appear exactly when neither a zone nor an
    // offset was given.
    EXPECT_EQ(r.err.find("not converted") != std::string::npos, c.options.empty())
        << c.what << ": " << r.err;
  }
}

TEST(Adif, TheFileOfTwoEntries) {
  con::FakeFileSystem fs;
  // Between them the two entries show what is written and what is dropped: the first has a
  // direction but no SSID, the second an SSID and a blank direction, which leaves out
  // APP_KVLOG_DIRECTION. The padded " 14.103" is written without its blank, hence length 6, and
  // 19:25 at +01:00 becomes 1825.
  addLogAndZones(fs, entry("11/28/91", "18:27", "18:37", "144.675", '<', "SM2RTB") +
                         entry("28.11.91", "19:25", "20:16", " 14.103", ' ', "PA9CI-11"));
  const Result r =
      runReport({"--log", "/kv/LOG.KV", "adif", "--station", "pa0abc", "--utc-offset", "+01:00"},
                fs, {{"SOURCE_DATE_EPOCH", "1700000000"}});
  EXPECT_EQ(r.code, 0) << r.err;
  // With an offset given and no entry left out there is nothing to note, so standard error stays
  // empty.
  EXPECT_EQ(r.err, "");
  // The version as --version gives it.
  const std::string version = runReport({"--version"}, fs).out.substr(13);
  // The substr above skips the 13 characters of "kvlog-report ", and this one drops the newline at
  // the end. Taking the version from the program keeps the test valid when the version changes.
  const std::string v = version.substr(0, version.size() - 1);
  EXPECT_EQ(r.out,
            "Written by kvlog-report " + v + " from the log /kv/LOG.KV\n" +
                "<ADIF_VER:5>3.1.4\n"
                "<PROGRAMID:12>kvlog-report\n"
                "<PROGRAMVERSION:" +
                std::to_string(v.size()) + ">" + v + "\n" +
                "<CREATED_TIMESTAMP:15>20231114 221320\n"
                "<EOH>\n"
                "<CALL:6>SM2RTB <QSO_DATE:8>19911128 <TIME_ON:4>1727 <QSO_DATE_OFF:8>19911128 "
                "<TIME_OFF:4>1737 <FREQ:7>144.675 <BAND:2>2m <MODE:3>PKT "
                "<APP_KVLOG_DIRECTION:2>in <STATION_CALLSIGN:6>PA0ABC <EOR>\n"
                "<CALL:5>PA9CI <APP_KVLOG_SSID:2>11 <QSO_DATE:8>19911128 <TIME_ON:4>1825 "
                "<QSO_DATE_OFF:8>19911128 <TIME_OFF:4>1916 <FREQ:6>14.103 <BAND:3>20m "
                "<MODE:3>PKT <STATION_CALLSIGN:6>PA0ABC <EOR>\n");
}

// The split is at the last "-": PA-9C-3 gives PA-9C and 3. What follows has to be one or two
// digits up to 15, so -16, -1A and -123 stay part of the call, and so does "-5", which would leave
// no call before it.
TEST(Adif, TheSsidSplit) {
  const struct {
    std::string_view logged, call, ssid;
  } kCases[] = {
      {"PA9CI-11", "PA9CI", "11"},  {"DL1XYZ-2", "DL1XYZ", "2"},
      {"PA9CI-0", "PA9CI", "0"},    {"PA9CI-15", "PA9CI", "15"},
      {"PA9CI-16", "PA9CI-16", ""}, {"PA9CI-99", "PA9CI-99", ""},
      {"PA9CI-1A", "PA9CI-1A", ""}, {"PA9CI-123", "PA9CI-123", ""},
      {"PA9CI-", "PA9CI-", ""},     {"-5", "-5", ""},
      {"PA-9C-3", "PA-9C", "3"},    {"PA9CI", "PA9CI", ""},
  };
  for (const auto& c : kCases) {
    const SplitCall s = splitSsid(c.logged);
    EXPECT_EQ(s.call, c.call) << c.logged;
    EXPECT_EQ(s.ssid, c.ssid) << c.logged;
  }
}

// The cases sit on both sides of the edges: 148.000 is still 2m, 148.001 is in no band. Where two
// bands nearly touch, 54.000 belongs to 6m and 54.0001 already to 5m. A point with no digits
// behind it ("1296.") still makes a number; a comma, a sign, a second point or a lone point does
// not.
TEST(Adif, TheBandEdges) {
  const struct {
    std::string_view megahertz, band;
  } kCases[] = {
      {"0.1357", "2190m"},
      {"0.1378", "2190m"},
      {"0.1379", ""},
      {"1.800", "160m"},
      {"2.000", "160m"},
      {"2.001", ""},
      {"3.5", "80m"},
      {"  7.300", "40m"},
      {" 14.103", "20m"},
      {"14.351", ""},
      {"29.700", "10m"},
      {"54.000", "6m"},
      {"54.0001", "5m"},
      {"69.900", "5m"},
      {"143.999", ""},
      {"144.000", "2m"},
      {"148.000", "2m"},
      {"148.001", ""},
      {"438.300", "70cm"},
      {"1296.", "23cm"},
      {"7500000", "submm"},
      {"7500001", ""},
      {"144,650", ""},
      {"1.2.3", ""},
      {".", ""},
      {"", ""},
      {"-144.65", ""},
      {"144.65a", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(bandOf(c.megahertz), c.band) << c.megahertz;
}

// What the file leaves out, and counts on one line: days the calendar lacks, times no clock
// shows, calls that ADIF's ASCII text cannot carry. A frequency that is no number leaves out
// FREQ and BAND only.
TEST(Adif, EntriesLeftOutAndFieldsLeftOut) {
  // Ten entries go in and two come out. 02/29/00 is kept because 2000 was a leap year, while
  // 02/30/00 is dropped; "1O:10" has the letter O for a zero, and " 9:00" lacks its first digit.
  con::FakeFileSystem fs;
  addLogAndZones(fs, entry("02/30/00", "10:00", "10:10") + entry("31.02.79", "10:00", "10:10") +
                         entry("01/01/92", "24:00", "00:10") + entry("01/01/92", "10:00", "1O:10") +
                         entry("01/01/92", " 9:00", "09:10") +
                         entry("01/01/92", "10:00", "10:10", "144.650", '<', "\x94ON") +
                         entry("01/01/92", "10:00", "10:10", "144.650", '<', "") +
                         entry("ab.cd.ef", "10:00", "10:10") +
                         entry("02/29/00", "10:00", "10:10", "144,650", '>', "PA3XYZ") +
                         entry("01/01/92", "10:00", "10:10", "  3.000", ' ', "DL1AB"));
  // An offset of zero is still an offset given: the times keep their digits, and the note about
  // unconverted times does not appear, so the count is the only line on standard error.
  const Result r = runReport({"adif", "--utc-offset", "+00:00"}, fs);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> written = records(r.out);
  ASSERT_EQ(written.size(), 2u) << r.out;
  EXPECT_EQ(written[0],
            "<CALL:6>PA3XYZ <QSO_DATE:8>20000229 <TIME_ON:4>1000 <QSO_DATE_OFF:8>20000229 "
            "<TIME_OFF:4>1010 <MODE:3>PKT <APP_KVLOG_DIRECTION:3>out <EOR>");
  // 3.000 is a number but lies in no band, so FREQ is written without BAND; the 144,650 of the
  // record before loses both.
  EXPECT_EQ(fieldsOf(written[1], {"CALL", "FREQ", "BAND"}), "DL1AB 3.000 -");
  EXPECT_EQ(r.err,
            "kvlog-report: 8 entries left out: no day of the calendar, no clock time, or a call "
            "that ADIF's text cannot carry\n");
}

// The term pa3 finds PA3ABC and PA3ABC-5, and both show as PA3ABC because the SSID goes to a field
// of its own. A search that finds nothing, like K1, is no error: the exit code is 0 and the file
// has its header and no records.
TEST(Adif, ASearchWritesItsEntries) {
  con::FakeFileSystem fs;
  addLogAndZones(fs, entry("01/01/92", "10:00", "10:10", "144.650", '<', "PA3ABC") +
                         entry("01/01/92", "11:00", "11:10", "438.300", '<', "DL1AB") +
                         entry("02.01.92", "12:00", "12:10", "144.650", '>', "PA3ABC-5"));
  const struct {
    std::vector<std::string> args;
    std::string calls;
  } kCases[] = {
      {{"adif"}, "PA3ABC DL1AB PA3ABC"},          {{"adif", "all"}, "PA3ABC DL1AB PA3ABC"},
      {{"adif", "call", "pa3"}, "PA3ABC PA3ABC"}, {{"adif", "freq", "438.300"}, "DL1AB"},
      {{"adif", "date", "02.01"}, "PA3ABC"},      {{"adif", "call", "K1"}, ""},
  };
  for (const auto& c : kCases) {
    const Result r = runReport(c.args, fs);
    EXPECT_EQ(r.code, 0) << c.args.back() << ": " << r.err;
    std::string calls;
    for (const std::string& record : records(r.out))
      calls += (calls.empty() ? "" : " ") + fieldsOf(record, {"CALL"});
    EXPECT_EQ(calls, c.calls) << c.args.back();
    EXPECT_TRUE(r.out.starts_with("Written by kvlog-report ")) << r.out;
  }
}

// Each of these has to end with exit code 2, nothing on standard output and one line on standard
// error. For the zone cases the expected text depends on the host, as a missing zone directory is
// reported before the zone's name is looked at.
TEST(Adif, BadCommandLines) {
  const bool zones = hostHasZones();
  const struct {
    std::vector<std::string> args;
    std::string message;  // a part of the one line on standard error
  } kCases[] = {
      {{"--json", "adif"}, "--json does not go with adif"},
      {{"adif", "call", "PA", "--json"}, "--json does not go with adif"},
      {{"calls", "--station", "PA0ABC"}, "option '--station' goes with adif only"},
      {{"--utc-offset=+01:00", "summary"}, "option '--utc-offset' goes with adif only"},
      {{"adif", "--station"}, "option '--station' needs a CALL"},
      {{"adif", "--station="}, "the value of '--station' is empty"},
      {{"adif", "--station", "PA\xc3\xb6"}, "a call is letters, digits and signs"},
      {{"adif", "--utc-offset", "1:00"}, "like +01:00 or -05:00"},
      {{"adif", "--utc-offset", "+14:01"}, "like +01:00 or -05:00"},
      {{"adif", "--utc-offset", "+01:60"}, "like +01:00 or -05:00"},
      {{"adif", "--timezone", "Europe/Amsterdam", "--utc-offset", "+01:00"},
       zones ? "either --timezone or --utc-offset" : "--utc-offset"},
      {{"adif", "--timezone", "Nowhere/Zone"},
       zones ? "unknown time zone 'Nowhere/Zone'" : "--utc-offset"},
      {{"adif", "--timezone", "Not/AZone"}, zones ? "is no zone file" : "--utc-offset"},
      {{"adif", "--timezone", "../../kv/LOG.KV"}, zones ? "unknown time zone" : "--utc-offset"},
      {{"adif", "call"}, "adif call needs a TERM"},
      {{"adif", "qrg", "144.650"}, "not 'qrg'"},
  };
  // The log is there and readable in every case, so an exit code of 2 can only come from the
  // command line.
  for (const auto& c : kCases) {
    con::FakeFileSystem fs;
    addLogAndZones(fs, entry("01/01/92", "10:00", "10:10"));
    const Result r = runReport(c.args, fs, {{"KVDIR", "/kv"}});
    EXPECT_EQ(r.code, 2) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.back() << ": " << r.err;
    // The first newline has to be the last character, which makes the message exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args.back() << ": one line, " << r.err;
  }
}

TEST(Adif, LocalTimesOfAZoneAroundItsChanges) {
  // A zone one hour east that moves to two at 01:00 UTC of day 1 and back at 01:00 UTC of
  // day 3: 02:30 local of day 1 is skipped, 02:30 of day 3 read twice.
  const int64_t day = 86400, spring = day + 3600, autumn = 3 * day + 3600;
  // The offset is asked for a moment in UTC, not for a local time, which is why utcOfLocal has to
  // find the reading that fits. Offsets are in seconds east of UTC.
  const auto offsetAt = [&](int64_t t) { return t >= spring && t < autumn ? 7200 : 3600; };
  const int64_t half = 2 * 3600 + 1800;
  // Neither offset fits the skipped 02:30: less one hour it is 01:30 UTC, when the clock is
  // already at two hours; less two it is 00:30 UTC, when it is still at one. The offset from
  // before the change is taken.
  EXPECT_EQ(utcOfLocal(day + half, offsetAt), day + half - 3600);
  // Here both offsets fit, 00:30 UTC with two hours and 01:30 UTC with one, and the earlier moment
  // is taken.
  EXPECT_EQ(utcOfLocal(3 * day + half, offsetAt), 3 * day + half - 7200);
  EXPECT_EQ(utcOfLocal(2 * day + half, offsetAt), 2 * day + half - 7200);
  EXPECT_EQ(utcOfLocal(5 * day, offsetAt), 5 * day - 3600);
}

}  // namespace
}  // namespace report
