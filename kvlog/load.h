// Loading a log: the load screen, the scan with its progress marks, menu item 6, and the
// current log's path.
#pragma once

#include <string>

namespace kvlog {

// The two forms of a load. At start-up it hands over to the menu, or takes the no-log exit;
// from menu item 6 it returns to the menu.
struct AtStartUp {};
struct FromMenu {};

// Loads the log at path (DefaultLogPath or ChosenLogPath itself, upper-cased in place). The
// caller has emptied the tallies, set TotalLines and ProgressCount to 0 and cleared the window.
[[noreturn]] void loadLog(std::string& path, AtStartUp);
void loadLog(std::string& path, FromMenu);
// Reads the open log (LogFile) into the tallies, with a progress mark every 30 lines, and
// closes it; a log with too many suspect lines is said to be none.
void scanLog();
// Menu item 6: asks for another log and loads it.
void chooseLogFile();

// The current log: ChosenLogPath when UsingChosenLog, else DefaultLogPath.
const std::string& currentLogPath();
// Opens a log path (DOS-style or host) for reading lines; 0 or an errno value.
// Only a regular file is a log.
int openLog(const std::string& path, int* handle);

}  // namespace kvlog
