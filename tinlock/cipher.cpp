// The password key and the generator.
#include "tinlock/cipher.h"

#include "console/cp437.h"
#include "tinlock/tinlock.h"

namespace tinlock {

std::string foldPassword(std::string_view typed) {
  std::string folded(kPasswordLength, '\0');
  for (std::size_t i = 0; i < kPasswordLength && i < typed.size(); ++i) {
    folded[i] = static_cast<char>(con::lettersOnlyUpper(static_cast<uint8_t>(typed[i])));
  }
  return folded;
}

int16_t passwordKey() {
  // Position i weighs 2^i; only the low 16 bits of the sum make the key.
  uint32_t weight = 1, sum = 0;
  for (std::size_t i = 0; i < kPasswordLength; ++i) {
    const uint32_t code = i < tl.Password.size() ? static_cast<uint8_t>(tl.Password[i]) : 0;
    sum += code * weight;
    weight *= 2;
  }
  return static_cast<int16_t>(static_cast<uint16_t>(sum));
}

uint32_t seedOf(int16_t key) {
  return static_cast<uint32_t>(static_cast<int32_t>(key));
}

uint32_t nextRandom(uint16_t range) {
  tl.GeneratorState = tl.GeneratorState * kGeneratorMultiplier + kGeneratorIncrement;
  if (range == 0) return 0;
  return (tl.GeneratorState >> 16) % range;
}

GeneratorJump generatorJump(uint64_t steps) {
  // Square-and-multiply over the affine map s -> m*s + c.
  GeneratorJump result;
  GeneratorJump power{kGeneratorMultiplier, kGeneratorIncrement};
  while (steps != 0) {
    if (steps & 1) {
      result = {result.multiplier * power.multiplier,
                result.increment * power.multiplier + power.increment};
    }
    power = {power.multiplier * power.multiplier,
             power.increment * power.multiplier + power.increment};
    steps >>= 1;
  }
  return result;
}

}  // namespace tinlock
