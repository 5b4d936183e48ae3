// What the backends on real descriptors share: the descriptor write loop and the clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace con {

// Writes all of data to fd, waiting where it would block; 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size);

// Milliseconds on the system's steady clock.
int64_t steadyClockMs();
// The same clock as the system keeps it at its ticks (a few milliseconds), read without
// asking the hardware; -1 where the system has no such clock.
int64_t coarseSteadyClockMs();

}  // namespace con
