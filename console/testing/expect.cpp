/*
 * Checks a Screen against a picture given as rows of text and reports the mismatches as a single
 * GoogleTest failure. screenText() and trimmed() bring both sides to the same form without
 * trailing blanks, and appendPicture() prints both in full below the differences.
 */
#include "console/testing/expect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace con::testing {
namespace {

void appendPicture(std::ostringstream& out, const std::vector<std::string>& rows) {
  for (std::size_t y = 0; y < rows.size(); ++y) {
    char number[24];
    // Rows count from 1 and are padded to three places, so the bars line up: "  1 |" and " 25 |".
    std::snprintf(number, sizeof number, "%3zu", y + 1);
    out << number << " |" << rows[y] << "\n";
  }
}

}  // namespace

void expectScreen(const Screen& screen, const std::vector<std::string>& picture) {
  const std::vector<std::string> actual = screenText(screen);
  std::vector<std::string> expected;
  for (const std::string& row : picture) expected.push_back(trimmed(row));
  std::ostringstream differences;
  if (expected.size() > actual.size())
    differences << "  the picture has " << expected.size() << " rows, the screen " << actual.size()
                << "\n";
  for (std::size_t y = 0; y < actual.size(); ++y) {
    // A short picture is filled up with empty rows, so text below its last row is a difference.
    const std::string want = y < expected.size() ? expected[y] : std::string();
    if (want != actual[y])
      differences << "  row " << y + 1 << ": expected \"" << want << "\"\n"
                  << "  row " << y + 1 << ":   actual \"" << actual[y] << "\"\n";
  }
  // Nothing collected means a match. A picture that is too long has already left a line here, even
  // when its extra rows are blank.
  if (differences.str().empty()) return;
  std::ostringstream message;
  message << "The screen differs from the picture:\n" << differences.str() << "The screen:\n";
  appendPicture(message, actual);
  message << "The picture:\n";
  appendPicture(message, expected);
  ADD_FAILURE() << message.str();
}

}  // namespace con::testing
