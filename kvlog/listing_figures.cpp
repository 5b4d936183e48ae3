// The figures of the tally listings: connections, shares and the average per day.
#include "kvlog/listing_figures.h"

#include <cmath>
#include <string>

namespace kvlog {

uint32_t connectionCount(uint32_t totalLines) {
  return totalLines > 5 ? totalLines - 5 : 0;
}

std::string formatShare(uint32_t count, uint32_t connections) {
  int64_t hundredths = 0;
  if (connections > 0) {
    // The divisor first, then the share: the order decides the last bit of the double.
    const double divisor = static_cast<double>(connections) / 100;
    const double share = static_cast<double>(count) / divisor;
    // The thousandths of that double, cut: share * 1000 may round up onto a whole number,
    // and then the exact remainder of the product (by fma) tells which side it came from.
    const double scaled = share * 1000;
    double thousandths = std::floor(scaled);
    if (thousandths == scaled && std::fma(share, 1000, -scaled) < 0) thousandths -= 1;
    const auto cut = static_cast<int64_t>(thousandths);
    hundredths = cut / 10 + (cut % 10 >= 5 ? 1 : 0);
  }
  const int64_t decimals = hundredths % 100;
  std::string text =
      std::to_string(hundredths / 100) + (decimals < 10 ? ".0" : ".") + std::to_string(decimals);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

uint32_t averagePerDay(uint32_t connections, uint32_t days) {
  return connections / days;
}

}  // namespace kvlog
