// Tinderlock: the file encoder's state and operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tinlock {

enum class CodeMode : uint8_t { Encode = 1, Decode = 2 };

constexpr std::size_t kPasswordLength = 26;
constexpr std::size_t kBlockSize = 5120;

// Everything one run keeps.
struct State {
  std::string Password;  // the 26 folded positions, 0 beyond the typed length
  uint32_t GeneratorState = 0;
  CodeMode Mode = CodeMode::Encode;
  int64_t InputSize = 0;
  int64_t ProgressDivisor = 0;
  int64_t ProcessedCount = 0;
  std::vector<std::string> Arguments;  // the command words, argument 1 first
};

extern State tl;

// The program: command words in, exit code out.
int tinlockMain(const std::vector<std::string>& args);

[[noreturn]] void runEncoder();
bool fileExists(const std::string& name);
void codeFile(CodeMode mode);
int16_t passwordKey();
uint32_t nextRandom(uint16_t range);

}  // namespace tinlock
