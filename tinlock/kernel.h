// The byte coding of a pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tinlock/tinlock.h"

namespace tinlock {

// Codes size bytes in place with one generator draw each (bits 16-23 of the new state), added
// to encode and subtracted to decode; state ends advanced by size steps.
void codeBytes(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);

}  // namespace tinlock
