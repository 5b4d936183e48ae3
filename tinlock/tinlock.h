// Tinderlock: the file encoder's state and operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tinlock {

enum class CodeMode : uint8_t { Encode = 1, Decode = 2 };

constexpr std::size_t kPasswordLength = 26;
constexpr std::size_t kBlockSize = 5120;
// The pass reads and writes in chunks of this many bytes; the progress figures still count
// 5120-byte blocks.
constexpr std::size_t kChunkSize = 128 * kBlockSize;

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

// The typed password as the 26 positions of Password: first 26 characters, a-z upper-cased,
// code 0 beyond the typed length.
std::string foldPassword(std::string_view typed);
// The generator state a key seeds: the key widened with its sign.
uint32_t seedOf(int16_t key);

// The generator's step and its jump ahead: n steps from state s give multiplier * s + increment.
constexpr uint32_t kGeneratorMultiplier = 134775813;
constexpr uint32_t kGeneratorIncrement = 1;
struct GeneratorJump {
  uint32_t multiplier = 1, increment = 0;
};
GeneratorJump generatorJump(uint64_t steps);

// Codes size bytes in place with one generator draw each (bits 16-23 of the new state), added
// to encode and subtracted to decode; state ends advanced by size steps. codeBytes takes the
// fastest kernel the processor runs; the others are named for the tests.
void codeBytes(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);
void codeBytesPortable(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);
// False where the processor (or the build) has no AVX2; then it codes with the portable kernel.
bool haveAvx2Kernel();
void codeBytesAvx2(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);

// The error stop: "Runtime error NNN at SSSS:OOOO." and exit with the error number.
enum class ErrorSite : uint16_t {
  Console = 0x0042,
  OpenInput = 0x0118,
  InputSize = 0x012D,
  OpenOutput = 0x0163,
  ReadBlock = 0x01B4,
  WriteBlock = 0x01E9,
  CloseInput = 0x0215,
  CloseOutput = 0x0230,
  RenameOutput = 0x0247,
};
std::string runtimeErrorLine(int error, ErrorSite site);
[[noreturn]] void errorStop(int error, ErrorSite site);

}  // namespace tinlock
