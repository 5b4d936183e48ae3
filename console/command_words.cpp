// The command words of both systems: the arguments as one line, split at codes 0 to 32.
#include <string>
#include <vector>

#include "console/process.h"

namespace con {

std::vector<std::string> commandWords(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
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

}  // namespace con
