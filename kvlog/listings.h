// The arithmetic of the tally listings, apart from the screen.
#pragma once

#include <cstdint>
#include <string>

namespace kvlog {

// The number of connections in a log of totalLines lines: all but the five lines of its
// head, and never below 0 for a shorter log.
uint32_t connectionCount(uint32_t totalLines);

// The share of count in connections as a percentage with two decimals, right-aligned in at
// least 5 characters; " 0.00" when there are no connections.
std::string formatShare(uint32_t count, uint32_t connections);

}  // namespace kvlog
