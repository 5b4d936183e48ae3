// The command line of both systems: the command words (the arguments as one line, split at
// codes 0 to 32) and the --help and --version options.
#include <string>
#include <vector>

#include "console/process.h"

#ifndef KV_VERSION
#define KV_VERSION "unknown"
#endif

namespace con {

// Joining before splitting means an argument's own blanks separate words too: {"a b", "", "c"}
// gives a, b and c, and blank arguments alone give no words.
std::vector<std::string> commandWords(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    // Without the cast, codes 128 to 255 would be negative where char is signed, and accented
    // letters would split words.
    if (static_cast<unsigned char>(ch) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word is
      // gathered.
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> commandWords(int argc, char** argv) {
  return commandWords(programArguments(argc, argv));
}

std::string_view programVersion() {
  return KV_VERSION;
}

// Looks at the first argument only; an empty result means neither option was given.
std::string helpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                          std::string_view usage) {
  if (arguments.empty()) return {};
  if (arguments[0] == "--help") return std::string(usage);
  if (arguments[0] == "--version")
    return std::string(program) + " " + std::string(programVersion()) + "\n";
  return {};
}

std::string shellWord(std::string_view word) {
#ifdef _WIN32
  return std::string(word);
#else
  return "'" + std::string(word) + "'";
#endif
}

// Returns -1 when there is nothing to answer, otherwise an exit code: 0, or 1 when the write
// fails.
int answerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program,
                        std::string_view usage) {
  const std::string text = helpOrVersion(arguments, program, usage);
  if (text.empty()) return -1;
  return writeStandard(1, text) == 0 ? 0 : 1;
}

}  // namespace con
