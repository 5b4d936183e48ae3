// The coding kernel: one generator draw per byte, drawn in independent lanes that each jump
// ahead by the lane count, so that the compiler (built with -O3) vectorises the loop. A kernel
// written out for AVX2 coded 1 GiB five times as fast, but a whole pass took the same time
// with it (bench/tinlock-throughput): the pass waits for its writer, not for the coding.
#include "tinlock/kernel.h"

#include "tinlock/cipher.h"

namespace tinlock {
namespace {

// Lane j holds the state for byte j of the current group; each group moves all lanes on
// by kLanes steps at once.
constexpr std::size_t kLanes = 64;

template <bool kDecode>
[[gnu::always_inline]] inline void codeGroups(uint8_t* __restrict data, std::size_t groups,
                                              uint32_t* __restrict lanes, uint32_t multiplier,
                                              uint32_t increment) {
  for (std::size_t g = 0; g < groups; ++g, data += kLanes) {
    for (std::size_t j = 0; j < kLanes; ++j) {
      const auto draw = static_cast<uint8_t>(lanes[j] >> 16);
      data[j] = static_cast<uint8_t>(kDecode ? data[j] - draw : data[j] + draw);
      lanes[j] = lanes[j] * multiplier + increment;
    }
  }
}

template <bool kDecode>
[[gnu::always_inline]] inline void codeAll(uint8_t* data, std::size_t size, uint32_t& state) {
  const std::size_t groups = size / kLanes;
  const std::size_t rest = size % kLanes;
  if (groups == 0) {
    uint32_t s = state;
    for (std::size_t i = 0; i < size; ++i) {
      s = s * kGeneratorMultiplier + kGeneratorIncrement;
      const auto draw = static_cast<uint8_t>(s >> 16);
      data[i] = static_cast<uint8_t>(kDecode ? data[i] - draw : data[i] + draw);
    }
    state = s;
    return;
  }
  alignas(64) uint32_t lanes[kLanes];
  uint32_t s = state;
  for (std::size_t j = 0; j < kLanes; ++j) {
    s = s * kGeneratorMultiplier + kGeneratorIncrement;
    lanes[j] = s;
  }
  const GeneratorJump jump = generatorJump(kLanes);
  codeGroups<kDecode>(data, groups, lanes, jump.multiplier, jump.increment);
  // The lanes now stand at the bytes after the last group.
  uint8_t* tail = data + groups * kLanes;
  for (std::size_t i = 0; i < rest; ++i) {
    const auto draw = static_cast<uint8_t>(lanes[i] >> 16);
    tail[i] = static_cast<uint8_t>(kDecode ? tail[i] - draw : tail[i] + draw);
  }
  const GeneratorJump whole = generatorJump(size);
  state = state * whole.multiplier + whole.increment;
}

}  // namespace

void codeBytes(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode) {
  if (mode == CodeMode::Decode) {
    codeAll<true>(data, size, state);
  } else {
    codeAll<false>(data, size, state);
  }
}

}  // namespace tinlock
