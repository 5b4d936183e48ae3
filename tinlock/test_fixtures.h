// Fixtures shared by tinlock's unit and end-to-end tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tinlock/test_model.h"

namespace tinlock::fixtures {

// The banner as the screen shows it, and the empty row after it.
inline const std::vector<std::string> kBanner = {
    "                 ┌--─--─--─--─--─--─--─--─--─--─--─--─--─--─--─--┐",
    "                   Tinderlock - the password file encoder",
    "                   Made by the Tinderlock authors for PC users",
    "                 └--─--─--─--─--─--─--─--─--─--─--─--─--─--─--─--┘",
    "",
};

// The picture of a run: the banner, then these rows.
inline std::vector<std::string> afterBanner(const std::vector<std::string>& rows) {
  std::vector<std::string> picture = kBanner;
  picture.insert(picture.end(), rows.begin(), rows.end());
  return picture;
}

// Bytes of every value, the same for the same seed.
inline std::string someBytes(std::size_t size, uint32_t seed = 1) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 23);
  }
  return bytes;
}

// What the program makes of plain under password when it encodes, by the model.
inline std::string encoded(const std::string& plain, const std::string& password) {
  return model::code(plain, model::seed(password), false);
}

}  // namespace tinlock::fixtures
