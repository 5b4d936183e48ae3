// A plain byte-at-a-time model of the cipher for the tests, written from the rules and
// sharing nothing with the program's code.
#pragma once

#include <cstdint>
#include <string>

namespace tinlock::model {

// The generator's seed for a typed password: a-z folded in the first 26 characters,
// position i weighs 2^i, 16 bits kept and widened with the sign.
inline uint32_t seed(const std::string& typed) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < typed.size() && i < 26; ++i) {
    uint32_t code = static_cast<uint8_t>(typed[i]);
    if (code >= 97 && code <= 122) code -= 32;
    sum += code << i;
  }
  const auto key = static_cast<int16_t>(sum & 0xFFFF);
  return static_cast<uint32_t>(static_cast<int32_t>(key));
}

// One generator step per byte; the draw (bits 16-23) is added, or subtracted to decode.
template <typename Bytes>
Bytes code(Bytes bytes, uint32_t state, bool decode) {
  for (auto& byte : bytes) {
    state = state * 134775813u + 1u;
    const uint8_t draw = (state >> 16) & 0xFF;
    const auto b = static_cast<uint8_t>(byte);
    byte = static_cast<typename Bytes::value_type>(decode ? b - draw : b + draw);
  }
  return bytes;
}

inline uint32_t advance(uint32_t state, uint64_t steps) {
  while (steps-- > 0) state = state * 134775813u + 1u;
  return state;
}

}  // namespace tinlock::model
