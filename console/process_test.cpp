/*
 * Runs tables of argument lists through commandWords and helpOrVersion and compares each result
 * with the expected words or text.
 */
#include "console/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace con {
namespace {

TEST(ProcessTest, CommandWordsSplitAtControlsAndBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> words;
  };
  // Quotes do not group and stay in the words, an empty argument yields no word, and bytes above
  // 127 do not split.
  const Case cases[] = {
      {{}, {}},
      {{"c", "in.txt", "out.txt"}, {"c", "in.txt", "out.txt"}},
      {{"two words", "\t", "x\x01y"}, {"two", "words", "x", "y"}},
      {{"\"quoted", "arg\""}, {"\"quoted", "arg\""}},
      {{"", "a"}, {"a"}},
      {{"caf\xc3\xa9"}, {"caf\xc3\xa9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(commandWords(c.arguments), c.words);
}

TEST(ProcessTest, HelpAndVersionAreAFirstArgumentOnly) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const std::string version = "prog " + std::string(programVersion()) + "\n";
  // The cases below take their version from this same function, so they alone would still pass
  // with "unknown".
  EXPECT_NE(programVersion(), "unknown");
  // The first argument must match exactly: a trailing blank or capitals give the empty text.
  const Case cases[] = {
      {{"--help"}, "usage\n"},
      {{"--help", "C", "in", "out"}, "usage\n"},
      {{"--version"}, version},
      {{"--version", "--help"}, version},
      {{}, ""},
      {{"C", "--help"}, ""},
      {{"-h"}, ""},
      {{"--HELP"}, ""},
      {{"--help "}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(helpOrVersion(c.arguments, "prog", "usage\n"), c.text)
        << testing::PrintToString(c.arguments);
}

}  // namespace
}  // namespace con
