// Loading a log: the load screen, the scan with its progress marks, and menu item 6.
#include "kvlog/load.h"

#include <algorithm>

#include "console/console.h"
#include "console/files.h"
#include "kvlog/kvlog.h"
#include "kvlog/menu.h"
#include "kvlog/paths.h"
#include "kvlog/scan.h"
#include "kvlog/startup.h"
#include "kvlog/tally.h"

namespace kvlog {

namespace {

using con::kBell;
using con::kExitError;
constexpr uint8_t kProgressMark = 4;  // a diamond

void closeLog() {
  if (kv.LogFile >= 0) con::fileSystem().close(kv.LogFile);
  kv.LogFile = -1;
}

enum class LoadForm { StartUp, Menu };

// The load of either form, up to the sorted call table; the no-log exit at start-up.
void readLog(std::string& path, LoadForm form) {
  con::moveCursor(11, 1);
  con::write("One moment please.......reading your logfile and counting.");
  con::writeLineEnd();

  upcaseText(path);
  const std::string_view shown = shownPath(path);
  // Computed in 8 bits: a long path puts the column outside the window and the move is ignored.
  con::moveCursor(static_cast<uint8_t>(29 - static_cast<int>(shown.size() / 2)), 3);
  con::write("Filesize ");
  con::brightOn();
  con::write(shown);
  con::normalAttr();
  con::write(" = ");

  int file = -1;
  con::FileInfo info;
  int error = openLog(path, &file);
  if (error == 0) {
    error = con::fileSystem().infoOf(file, &info);
    if (error != 0) con::fileSystem().close(file);
  }
  if (error != 0) {
    con::writeLineEnd();
    con::writeLineEnd();
    con::write("Unable to find or open ");
    con::write(form == LoadForm::StartUp ? std::string_view("LOG.KV") : shown);
    con::write(" !");
    con::writeChar(kBell);
    con::writeLineEnd();
    if (form == LoadForm::StartUp) {
      setCursorVisible(1);
      con::exitProgram(kExitError);
    }
    con::writeLineEnd();
    con::write("Press any key.....");
    con::writeLineEnd();
    readWholeKey();  // any key goes on
    return;
  }
  kv.LogFile = file;

  con::brightOn();
  con::writeInt(static_cast<int64_t>(info.size / 1024));
  con::normalAttr();
  con::write(" Kb");
  con::writeLineEnd();
  con::writeLineEnd();

  con::write("Checking following callsigns");
  std::size_t listed = 0;
  if (form == LoadForm::StartUp) {
    listed = std::min<std::size_t>(kv.ArgumentCount, kSearchCallSlots);
  } else {
    while (listed < kSearchCallSlots && !kv.SearchCallList[listed].empty()) ++listed;
  }
  for (std::size_t i = 0; i < listed; ++i) {
    con::write(" : ");
    con::writeBright(kv.SearchCallList[i]);
  }
  if (listed == 0) con::write(" : None.");
  con::writeLineEnd();
  con::writeLineEnd();

  scanLog();

  con::writeLineEnd();
  con::writeLineEnd();
  con::write(form == LoadForm::StartUp ? "Any key......" : "Any key.......");
  con::writeLineEnd();
  readWholeKey();  // any key goes on

  prepareSortedCalls(kv);
}

}  // namespace

void loadLog(std::string& path, AtStartUp) {
  readLog(path, LoadForm::StartUp);
  // mainMenu loops for the rest of the run, which is what lets this overload be [[noreturn]].
  mainMenu();
}

void loadLog(std::string& path, FromMenu) {
  readLog(path, LoadForm::Menu);
}

// A scan that ends before the log does: the reason after the marks, and time to read it.
void stopScan(std::string_view reason) {
  con::writeLineEnd();
  con::writeLineEnd();
  con::writeChar(kBell);
  con::writeLine(reason);
  con::delayMs(2000);
}

void scanLog() {
  const ScanOutcome outcome = scanLines(con::fileSystem(), kv.LogFile, kv, [] {
    con::brightOn();
    con::writeChar(kProgressMark);
    con::normalAttr();
  });
  if (outcome.rejected) stopScan("This does not look like a valid logfile !");
  // A read that fails is not the log's end: the tallies hold only the lines before it.
  if (outcome.readError != 0) stopScan(unreadableLogLine(currentLogPath()));
  closeLog();
}

void chooseLogFile() {
  if (kv.UsingChosenLog) kv.SavedChosenLogPath = kv.ChosenLogPath;
  con::writeLineEnd();
  con::writeLineEnd();
  con::write("Which file should I read (X is ");
  con::write(shownPath(kv.DefaultLogPath));
  con::write(") ? ");
  con::brightOn();
  kv.ChosenLogPath = con::readLine(kPathMax);
  con::normalAttr();

  if (kv.ChosenLogPath == "x") kv.ChosenLogPath = kv.DefaultLogPath;
  if (kv.ChosenLogPath.empty()) {
    kv.ChosenLogPath = kv.UsingChosenLog ? kv.SavedChosenLogPath : kv.DefaultLogPath;
    return;
  }
  kv.TotalLines = 0;
  kv.ProgressCount = 0;
  kv.UsingChosenLog = true;
  clearTallies(kv);
  con::clearWindow();
  loadLog(kv.ChosenLogPath, FromMenu{});
}

const std::string& currentLogPath() {
  return kv.UsingChosenLog ? kv.ChosenLogPath : kv.DefaultLogPath;
}

int openLog(const std::string& path, int* handle) {
  con::FileSystem& fs = con::fileSystem();
  std::string hostPath;
  // An error from either step leaves *handle untouched; it is written only once a regular file is
  // open.
  if (int error = resolveLogPath(fs, path, &hostPath)) return error;
  return openHostLog(fs, hostPath, handle);
}

}  // namespace kvlog
