// The coding kernel: one generator draw per byte, drawn in independent lanes so that the
// compiler can vectorise the loop. Built with -O3; an AVX2 copy is chosen at run time.
#include "tinlock/tinlock.h"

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

void codeBytesPortable(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode) {
  if (mode == CodeMode::Decode) {
    codeAll<true>(data, size, state);
  } else {
    codeAll<false>(data, size, state);
  }
}

#if defined(__x86_64__) || defined(__i386__)

[[gnu::target("avx2")]] void codeBytesAvx2(uint8_t* data, std::size_t size, uint32_t& state,
                                           CodeMode mode) {
  if (mode == CodeMode::Decode) {
    codeAll<true>(data, size, state);
  } else {
    codeAll<false>(data, size, state);
  }
}

bool haveAvx2Kernel() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

#else

void codeBytesAvx2(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode) {
  codeBytesPortable(data, size, state, mode);
}

bool haveAvx2Kernel() {
  return false;
}

#endif

void codeBytes(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode) {
  if (haveAvx2Kernel()) {
    codeBytesAvx2(data, size, state, mode);
  } else {
    codeBytesPortable(data, size, state, mode);
  }
}

}  // namespace tinlock
