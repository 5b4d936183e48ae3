// The tally tables: counting values in first-appearance order, and the sorted call table.
#pragma once

#include <string_view>

#include "kvlog/kvlog.h"

namespace kvlog {

// Frees every slot of the call, sorted call, date and frequency tallies.
void clearTallies(LogTallies& tallies);
// Counts value in table: its slot's count goes up, or the first free slot takes it with 1.
void tallyValue(Tally& table, std::string_view value);
// Sets CallCount and fills SortedCallTally with the call tally, sorted by name.
void prepareSortedCalls(LogTallies& tallies);

}  // namespace kvlog
