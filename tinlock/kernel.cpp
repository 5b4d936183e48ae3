// The coding kernel: one generator draw per byte, drawn in independent lanes that each jump
// ahead by the lane count, so that the loop vectorises. The portable kernel is left to the
// compiler (built with -O3); the AVX2 kernel, chosen at run time, is written out.
#include "tinlock/kernel.h"

#include "tinlock/cipher.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

namespace {

// Byte position of dword i of state vector r in a 64-byte group. The vectors are ordered so
// that the two packs below (which work within 128-bit halves) leave the draws in byte order.
constexpr std::size_t avx2Position(std::size_t r, std::size_t i) {
  return (r / 4) * 32 + (i < 4 ? (r % 4) * 4 + i : 16 + (r % 4) * 4 + (i - 4));
}

// The draws (bits 16-23) of four state vectors as 32 bytes in byte order.
[[gnu::target("avx2")]] inline __m256i avx2Draws(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i low = _mm256_set1_epi16(0xFF);
  const __m256i ab = _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
  const __m256i cd = _mm256_packus_epi32(_mm256_srli_epi32(c, 16), _mm256_srli_epi32(d, 16));
  return _mm256_packus_epi16(_mm256_and_si256(ab, low), _mm256_and_si256(cd, low));
}

template <bool kDecode>
[[gnu::target("avx2")]] void avx2Code(uint8_t* data, std::size_t size, uint32_t& state) {
  const std::size_t groups = size / kLanes;
  uint32_t s = state;
  if (groups > 0) {
    uint32_t ahead[kLanes];
    for (std::size_t p = 0; p < kLanes; ++p) {
      s = s * kGeneratorMultiplier + kGeneratorIncrement;
      ahead[p] = s;
    }
    __m256i v[8];
    for (std::size_t r = 0; r < 8; ++r) {
      alignas(32) uint32_t lane[8];
      for (std::size_t i = 0; i < 8; ++i) lane[i] = ahead[avx2Position(r, i)];
      v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
    }
    const GeneratorJump jump = generatorJump(kLanes);
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(jump.multiplier));
    const __m256i increment = _mm256_set1_epi32(static_cast<int>(jump.increment));
    for (std::size_t g = 0; g < groups; ++g, data += kLanes) {
      const __m256i first = avx2Draws(v[0], v[1], v[2], v[3]);
      const __m256i second = avx2Draws(v[4], v[5], v[6], v[7]);
      auto* at = reinterpret_cast<__m256i*>(data);
      const __m256i x = _mm256_loadu_si256(at);
      const __m256i y = _mm256_loadu_si256(at + 1);
      _mm256_storeu_si256(at, kDecode ? _mm256_sub_epi8(x, first) : _mm256_add_epi8(x, first));
      _mm256_storeu_si256(at + 1,
                          kDecode ? _mm256_sub_epi8(y, second) : _mm256_add_epi8(y, second));
      for (__m256i& lanes : v) {
        lanes = _mm256_add_epi32(_mm256_mullo_epi32(lanes, multiplier), increment);
      }
    }
    const GeneratorJump done = generatorJump(groups * kLanes);
    s = state * done.multiplier + done.increment;
  }
  for (std::size_t i = 0; i < size % kLanes; ++i) {
    s = s * kGeneratorMultiplier + kGeneratorIncrement;
    const auto draw = static_cast<uint8_t>(s >> 16);
    data[i] = static_cast<uint8_t>(kDecode ? data[i] - draw : data[i] + draw);
  }
  state = s;
}

}  // namespace

void codeBytesAvx2(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode) {
  if (mode == CodeMode::Decode) {
    avx2Code<true>(data, size, state);
  } else {
    avx2Code<false>(data, size, state);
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
