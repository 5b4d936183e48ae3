// Tinderlock: the state that one run keeps, and the program entry. The command line and the
// flow are in encoder.h, the coding pass and its error stop in pass.h, the output file it
// writes in output_file.h and the thread that writes it in write_queue.h, the key and the
// generator in cipher.h, the byte coding in kernel.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
  int64_t InputSize = 0;
  int64_t ProgressDivisor = 0;
  int64_t ProcessedCount = 0;
  // The arguments as the host gives them, argument 1 first: a name may hold blanks.
  std::vector<std::string> Arguments;
};

extern State tl;

// The program: the arguments in, exit code out. It runs the encoder (encoder.h).
int tinlockMain(const std::vector<std::string>& args);

}  // namespace tinlock
