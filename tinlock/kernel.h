// The byte coding of a pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tinlock/tinlock.h"

namespace tinlock {

// Codes size bytes in place with one generator draw each (bits 16-23 of the new state), added
// to encode and subtracted to decode; state ends advanced by size steps. codeBytes takes the
// fastest kernel the processor runs; the others are named for the tests.
void codeBytes(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);
void codeBytesPortable(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);
// False where the processor (or the build) has no AVX2; then it codes with the portable kernel.
bool haveAvx2Kernel();
void codeBytesAvx2(uint8_t* data, std::size_t size, uint32_t& state, CodeMode mode);

}  // namespace tinlock
