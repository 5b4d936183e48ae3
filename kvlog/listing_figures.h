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

// Connections per day as the dates box gives them: the remainder dropped. days is not 0.
uint32_t averagePerDay(uint32_t connections, uint32_t days);

}  // namespace kvlog
