// The password key and the generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tinlock {

// The typed password as the 26 positions of Password: first 26 characters, a-z upper-cased,
// code 0 beyond the typed length.
std::string foldPassword(std::string_view typed);
// The key of Password: its positions weighted by powers of two, the low 16 bits as signed.
int16_t passwordKey();
// The generator state a key seeds: the key widened with its sign.
uint32_t seedOf(int16_t key);
// One step of GeneratorState; its upper 16 bits reduced by range (0 when range is 0).
uint32_t nextRandom(uint16_t range);

// The generator's step and its jump ahead: n steps from state s give multiplier * s + increment.
constexpr uint32_t kGeneratorMultiplier = 134775813;
constexpr uint32_t kGeneratorIncrement = 1;
struct GeneratorJump {
  uint32_t multiplier = 1, increment = 0;
};
GeneratorJump generatorJump(uint64_t steps);

}  // namespace tinlock
