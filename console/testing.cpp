/*
 * Turns a Screen into text and attribute letters that tests can compare with pictures, and runs a
 * whole program on a HeadlessBackend. rowText() is the base of screenText(), which expectScreen()
 * compares row by row with the picture. runProgram() queues the keys, installs the test
 * environment and file system, runs the program and collects its exit code and screens. Those
 * settings are process-wide, so they are reset when it returns, and runs must not overlap.
 */
#include "console/testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "console/console.h"
#include "console/cp437.h"

namespace con::testing {
namespace {

// Removes only spaces at the end. A space byte is never part of a longer UTF-8 sequence, so no
// character is cut.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void appendPicture(std::ostringstream& out, const std::vector<std::string>& rows) {
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // 24 bytes hold the 20 digits of the largest 64-bit number and the terminator.
    char number[24];
    std::snprintf(number, sizeof number, "%3zu", y + 1);
    out << number << " |" << rows[y] << "\n";
  }
}

}  // namespace

std::string rowText(const Screen& screen, int y) {
  std::string text;
  // One cell may become several bytes, so an offset in the text is not a column.
  for (int x = 0; x < kScreenColumns; ++x) text += cp437ToUtf8(screen.at(x, y).ch);
  return trimmed(std::move(text));
}

std::vector<std::string> screenText(const Screen& screen) {
  std::vector<std::string> rows;
  for (int y = 0; y < kScreenRows; ++y) rows.push_back(rowText(screen, y));
  return rows;
}

std::string rowAttributes(const Screen& screen, int y) {
  // '.' and 'B' are relative to the screen's own normal attribute. It is tested first, so a screen
  // whose normal is 0x70 shows '.' there and not 'R'.
  const uint8_t normal = screen.normalAttribute();
  std::string letters;
  for (int x = 0; x < kScreenColumns; ++x) {
    const uint8_t a = screen.at(x, y).attr;
    char letter = '?';
    if (a == normal)
      letter = '.';
    else if (a == (normal | kIntensityBit))
      letter = 'B';
    else if (a == 0x70)
      letter = 'R';
    else if (a == 0xF0)
      letter = 'K';
    else if (a == 0x8F)
      letter = 'W';
    letters += letter;
  }
  while (!letters.empty() && letters.back() == '.') letters.pop_back();
  return letters;
}

// Collects every differing row before it reports, so one failure shows them all with both
// pictures. A picture with more rows than the screen fails even if the extra rows are blank.
void expectScreen(const Screen& screen, const std::vector<std::string>& picture) {
  const std::vector<std::string> actual = screenText(screen);
  std::vector<std::string> expected;
  for (const std::string& row : picture) expected.push_back(trimmed(row));
  std::ostringstream differences;
  if (expected.size() > actual.size())
    differences << "  the picture has " << expected.size() << " rows, the screen " << actual.size()
                << "\n";
  for (std::size_t y = 0; y < actual.size(); ++y) {
    const std::string want = y < expected.size() ? expected[y] : std::string();
    if (want != actual[y])
      differences << "  row " << y + 1 << ": expected \"" << want << "\"\n"
                  << "  row " << y + 1 << ":   actual \"" << actual[y] << "\"\n";
  }
  if (differences.str().empty()) return;
  std::ostringstream message;
  message << "The screen differs from the picture:\n" << differences.str() << "The screen:\n";
  appendPicture(message, actual);
  message << "The picture:\n";
  appendPicture(message, expected);
  // Not fatal: the calling test goes on after it.
  ADD_FAILURE() << message.str();
}

RunResult runProgram(const Run& run,
                     const std::function<int(const std::vector<std::string>&)>& program,
                     HeadlessBackend* backend) {
  HeadlessBackend own(run.interactive);
  // A caller's backend is used as it is, and run.interactive then has no effect; it only sets up
  // the local one.
  HeadlessBackend& headless = backend ? *backend : own;
  headless.type(run.keys);

  // The arguments go through the same splitting as a real command line.
  std::vector<std::string> storage = {"program"};
  storage.insert(storage.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  // The pointers go into the strings of storage, which must not change from here until the words
  // are split.
  for (std::string& word : storage) argv.push_back(word.data());
  // Ends argv with a null as main's does; the count passed below leaves it out.
  argv.push_back(nullptr);
  const std::vector<std::string> words =
      commandWords(static_cast<int>(storage.size()), argv.data());

  // Takes the address of the caller's map, so run must outlive the program.
  setEnvironmentForTests(&run.env);
  setFileSystemForTests(run.files);
  // A destructor does the reset, so it also happens if the program throws.
  struct Restore {
    ~Restore() {
      setEnvironmentForTests(nullptr);
      setFileSystemForTests(nullptr);
      setWriteFailureHandler(nullptr);
    }
  } restore;

  RunResult result;
  result.exitCode = con::run(headless, [&] { return program(words); });
  result.screen = headless.finalScreen();
  result.flushes = headless.flushes();
  return result;
}

}  // namespace con::testing
