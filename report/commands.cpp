/*
 * Writes the result of each table, search and summary command to the output in the format the
 * request names. runCommand picks the writer: the call, date and frequency tables come straight
 * from the tallies made beforehand, while a search goes through the log with searchMatches.
 * summary combines both when it has a search. What comes back is the problem, or empty; only the
 * commands that search can return one.
 */
#include "report/commands.h"

#include <array>
#include <optional>

#include "kvlog/kvlog.h"
#include "kvlog/listing_figures.h"
#include "kvlog/search_rows.h"
#include "kvlog/tally.h"
#include "report/calendar.h"
#include "report/text.h"

namespace report {

namespace {

// The date of a row in ISO 8601, from the pieces the search reads it from; empty where they
// are no day of the calendar.
std::string isoDate(const kvlog::search::RowPieces& p) {
  // This check also guards the cuts below: a day means that dm has its five characters and each
  // piece its two digits. "01.07" with century 19 and year 91 gives 1991-07-01.
  if (!entryDay(p)) return {};
  const std::string_view dm = p.dayMonth;
  std::string iso(p.century);
  iso.append(p.year).append("-").append(dm.substr(3, 2)).append("-").append(dm.substr(0, 2));
  return iso;
}

// Serves both calls and sorted; the order of the rows is that of the table it is given.
void writeCalls(Output& out, Format format, const std::vector<kvlog::TallySlot>& table) {
  Table t(out, format, {"call", "count"});
  for (const kvlog::TallySlot& slot : table) t.row({text(logText(slot.name)), number(slot.count)});
}

void writeDates(Output& out, Format format, const kvlog::LogTallies& tallies) {
  Table t(out, format, {"logged", "date", "count"});
  for (const kvlog::TallySlot& slot : tallies.DateTally.slots) {
    // dayMonth returns a view and may place its text in this buffer, so the buffer has to live
    // until the row is written.
    std::array<char, 5> buffer;
    const std::string_view dm = kvlog::search::dayMonth(slot.name, buffer);
    t.row({text(logText(slot.name)), text(isoDate(kvlog::search::rowPieces(slot.name, dm))),
           number(slot.count)});
  }
}

void writeFrequencies(Output& out, Format format, const kvlog::LogTallies& tallies) {
  // Fields that differ only in their blanks are rows of their own: the field as logged
  // tells them apart.
  Table t(out, format, {"frequency", "count", "share", "logged"});
  // The whole that each share is a part of: all connections of the log, so every row is measured
  // against the same number.
  const uint32_t connections = kvlog::connectionCount(tallies.TotalLines);
  for (const kvlog::TallySlot& slot : tallies.FrequencyTally.slots) {
    t.row({text(logText(slot.name)), number(slot.count),
           text(logText(kvlog::formatShare(slot.count, connections))),
           asLogged(pcText(slot.name))});
  }
}

std::string writeSearch(Output& out, Format format, OpenedLog& log, const SearchRequest& search) {
  Table t(out, format,
          {"date", "start", "end", "frequency", "call", "minutes", "direction", "logged_date"});
  // searchMatches needs both totals to count into, but only the summary reports them.
  uint32_t found = 0;
  int64_t totalMinutes = 0;
  return searchMatches(
      log, search, found, totalMinutes, [&](const kvlog::search::Match& m, int16_t minutes) {
        const kvlog::search::RowPieces p = kvlog::search::rowPieces(m.line, m.dayMonth);
        // date is empty when the entry's date is no day of the calendar; logged_date at the end of
        // the row still shows what the log has.
        t.row({text(isoDate(p)), text(logText(p.start)), text(logText(p.end)),
               text(logText(p.frequency)), text(logText(p.call)), number(minutes),
               text(logText(kvlog::search::directionWord(m.line))),
               text(logText(kvlog::search::piece(m.line, 1, 8)))});
      });
}

std::string writeSummary(Output& out, Format format, OpenedLog& log, const kvlog::LogTallies& kv,
                         const std::optional<SearchRequest>& search) {
  // The figures of the whole log, which stay the same whether or not a search follows; a search
  // only adds rows after them.
  const uint32_t connections = kvlog::connectionCount(kv.TotalLines);
  const auto days = static_cast<uint32_t>(kv.DateTally.slots.size());
  std::vector<std::pair<std::string_view, Value>> rows = {
      {"path", text(hostText(log.shownPath, writerOf(format).controlsInText))},
      {"bytes", number(static_cast<int64_t>(log.bytes))},
      {"lines", number(kv.TotalLines)},
      {"connections", number(connections)},
      {"days", number(days)},
      {"calls", number(static_cast<int64_t>(kv.CallTally.slots.size()))},
      {"frequencies", number(static_cast<int64_t>(kv.FrequencyTally.slots.size()))},
      // The dates box gives no average over no days.
      {"per_day", days == 0 ? Value{"", true} : number(kvlog::averagePerDay(connections, days))},
  };
  if (search) {
    uint32_t found = 0;
    int64_t totalMinutes = 0;
    // No callback for the matches, as only the count and the minutes are wanted here.
    std::string problem = searchMatches(log, *search, found, totalMinutes, nullptr);
    // Nothing has been written yet, so a search that fails leaves no partial record in the output.
    if (!problem.empty()) return problem;
    rows.push_back({"term", text(pcText(search->term))});
    rows.push_back({"found", number(found)});
    rows.push_back(
        {"average_minutes", {logText(kvlog::search::averageText(totalMinutes, found)), true}});
  }
  writeRecord(out, format, rows);
  return {};
}

}  // namespace

std::string runCommand(const Request& r, OpenedLog& log, kvlog::LogTallies& tallies, Output& out) {
  switch (r.command) {
    case Command::Calls:
      writeCalls(out, r.format, tallies.CallTally.slots);
      return {};
    case Command::Sorted:
      // Has to come before the table is read: it fills SortedCallTally, and is the reason tallies
      // is not const here.
      kvlog::prepareSortedCalls(tallies);
      writeCalls(out, r.format, tallies.SortedCallTally);
      return {};
    case Command::Dates:
      writeDates(out, r.format, tallies);
      return {};
    case Command::Frequencies:
      writeFrequencies(out, r.format, tallies);
      return {};
    case Command::Search:
      // The search is dereferenced without a test because parseArguments sets one whenever the
      // command is Search. For Summary it may be absent, so there the optional itself is passed.
      return writeSearch(out, r.format, log, *r.search);
    case Command::Summary:
      return writeSummary(out, r.format, log, tallies, r.search);
    case Command::Adif:
      // Writes nothing and reports no problem, so a caller has to send adif to writeAdif itself.
      break;  // a command of its own options (writeAdif)
  }
  return {};
}

}  // namespace report
