// Program entry, start-up, the command line and the ends of the program.
#include "kvlog/startup.h"

#include <algorithm>

#include "console/console.h"
#include "console/cp437.h"
#include "console/process.h"
#include "kvlog/kvlog.h"
#include "kvlog/load.h"
#include "kvlog/paths.h"
#include "kvlog/tally.h"

namespace kvlog {

namespace {

// The credit line, each code lowered by kCreditKey so that the text is not plain in the file.
constexpr uint8_t kCreditKey = 0xA7;
const unsigned char kStoredCredit[22] = {
    0xA4, 0xAF, 0xC5, 0xC8, 0xC0, 0x79, 0x81, 0x9C, 0x82, 0x79, 0x8A,
    0x92, 0x92, 0x8B, 0x79, 0xA4, 0xAF, 0xBC, 0xCB, 0xBE, 0xD0, 0x87,
};
// creditCheck of the stored form above.
constexpr uint32_t kCreditCheck = 0x9DAF0DD3;

// Exit codes: an error end must not look like success to a script.
constexpr int kExitOk = 0;
using con::kExitError;

// The attribute on these first declarations also covers the definitions below. Returning from such
// a function is undefined behaviour, so every path through them has to end the program.
[[noreturn]] void startUp();
[[noreturn]] void showHelp();
[[noreturn]] void refuseUtilityStart();

}  // namespace

std::string_view storedCreditLine() {
  // The array has no terminating zero, so the view takes its length from sizeof.
  return {reinterpret_cast<const char*>(kStoredCredit), sizeof kStoredCredit};
}

namespace {

// Adler-32: any change of a single byte changes it.
uint32_t creditCheck(std::string_view stored) {
  // b sums the running values of a, so the order of the bytes counts as well as their values. A
  // single byte 1 gives a = 2, b = 2 and the result 0x00020002; no bytes at all give 1.
  uint32_t a = 1, b = 0;
  for (unsigned char c : stored) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

}  // namespace

bool creditLineIntact(std::string_view stored) {
  return stored.size() == 22 && creditCheck(stored) == kCreditCheck;
}

std::string readableCreditLine(std::string_view stored) {
  std::string text(stored);
  // The sum wraps at 256: a code 0x60 would give 0x107, kept as 0x07.
  for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) + kCreditKey);
  return text;
}

void setCursorVisible(uint8_t show) {
  con::showCursor(show == 1);
}

int kvlogMain(const std::vector<std::string>& args) {
  // Clears what an earlier call in the same process left, so it has to come before Arguments is
  // filled.
  kv = State{};
  // A call holds no blank: the words of the command line, however the shell split it.
  kv.Arguments = con::commandWords(args);
  // Does not return, which is why no return statement follows.
  startUp();
}

std::string usageText() {
  // A bare ? is a wildcard in Unix shells, so the text shows the word in the form that shellWord
  // gives.
  const std::string help = con::shellWord("?");
  return "Usage: kvlog [CALL]...\n"
         "  or:  kvlog " +
         help +
         "\n"
         "Checks the connection log LOG.KV of the KV packet-radio program in the directory\n"
         "that KVDIR names: counts its connections per call, date and frequency, lists the\n"
         "counts and searches the log. Each CALL (at most 30, cut to 6 characters) is\n"
         "highlighted in the listings; " +
         help +
         " shows the program's help screen.\n"
         "\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "The terminal must be at least 80 columns by 25 rows; a smaller window is asked to\n"
         "grow, and where it cannot, a notice asks for a larger one.\n"
         "Exit status: 0 after the help or a quit, 1 for an error end, 255 after Ctrl-C.\n"
         "Full documentation: man kvlog\n";
}

namespace {

void startUp() {
  kv.UsingChosenLog = false;
  // Comes before any use of the text: a failed check ends the program with the error code and
  // without a message.
  if (!creditLineIntact(storedCreditLine())) con::exitProgram(kExitError);
  kv.CreditLine = readableCreditLine(storedCreditLine());
  kv.TotalLines = 0;

  // Counts every word given, even those beyond the slots; only the first kSearchCallSlots are
  // stored below.
  kv.ArgumentCount = static_cast<uint32_t>(kv.Arguments.size());
  for (std::string& slot : kv.SearchCallList) slot.clear();
  const std::size_t used = std::min<std::size_t>(kv.ArgumentCount, kSearchCallSlots);
  for (std::size_t i = 0; i < used; ++i) {
    std::string& slot = kv.SearchCallList[i];
    // In the screen's characters, as typing them gives; one that the PC set lacks keeps its
    // bytes.
    const std::string word = con::screenCodes(kv.Arguments[i], con::Lacking::KeepBytes);
    // end counts bytes and characters counts characters, so the cut never falls inside a character
    // of several bytes.
    std::size_t end = 0, characters = 0;
    for (; end < word.size() && characters < 6; ++characters)
      end += characterLength(std::string_view(word).substr(end));
    slot = word.substr(0, end);
    // Slot 0 is compared before it is padded. In later rounds it already holds six characters, so
    // ? or 1 or 0 acts only as the first word.
    const std::string& first = kv.SearchCallList[0];
    if (first == "?") showHelp();
    if (first == "1" || first == "0") refuseUtilityStart();
    upcaseText(slot);
    // Pads by characters, not bytes: k1ab has 4, so the slot becomes K1AB and two blanks.
    slot.append(6 - characters, ' ');
  }

  // The help and the refusal have already left by now, so they write without clearing the window.
  con::clearWindow();
  setCursorVisible(0);
  kv.ProgressCount = 0;
  clearTallies(kv);

  const std::string kvdir = kvdirOf(con::environment("KVDIR"));
  if (kvdir.empty()) {
    con::writeLineEnd();
    con::writeLine("No path to the KVDIR is assigned.");
    // The cursor was hidden above and has to be shown again before this exit.
    setCursorVisible(1);
    con::exitProgram(kExitError);
  }
  kv.DefaultLogPath = defaultLogPathFor(kvdir);
  // Has to end the program itself, since startUp may not return.
  loadLog(kv.DefaultLogPath, AtStartUp{});
}

void showHelp() {
  con::writeLineEnd();
  con::write("KVlog checker by ");
  // Relies on startUp having set CreditLine: substr throws when the text is shorter than 15
  // characters.
  con::write(std::string_view(kv.CreditLine).substr(15, 6));
  con::writeLine(" version 1.3 January 1992.");
  con::writeLine("You can give some calls as switch those will be highlighted.");
  con::writeLine("During scroll pressing any key stops it and * starts it again.");
  con::write(kv.CreditLine);
  con::writeLineEnd();
  con::exitProgram(kExitOk);
}

void refuseUtilityStart() {
  con::writeLineEnd();
  con::writeLine("This is not a KVRUN utility !");
  con::writeLine("And should therefore not be placed in the KVRUN directory.");
  con::write(kv.CreditLine);
  con::writeLineEnd();
  con::exitProgram(kExitError);
}

}  // namespace

// Any key but y or n, in either case, is ignored and the wait goes on. On n the question stays on
// the screen for the caller to deal with.
void confirmQuit() {
  con::writeLineEnd();
  con::writeLineEnd();
  con::write("Are you sure [y/n] ?");
  for (;;) {
    const uint8_t key = lettersOnlyUpper(con::readKey());
    if (key == 'N') return;
    if (key == 'Y') break;
  }
  con::moveCursor(1, 14);
  con::write(kv.CreditLine);
  con::writeLineEnd();
  setCursorVisible(1);
  con::exitProgram(kExitOk);
}

}  // namespace kvlog
