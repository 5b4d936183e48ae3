// Menu items 1 to 4: the callsigns, dates and frequencies of the last scan on screen.
#pragma once

namespace kvlog {

void listCallsInLogOrder();
void listCallsSorted();
void listDates();
void listFrequencies();

}  // namespace kvlog
