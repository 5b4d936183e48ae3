// The key decoder: terminal bytes at given times in, PC keys out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/keys.h"
#include "tests/fuzz/support/fuzz_input.h"

namespace {

// Pauses between bytes: mostly none, some around the Esc timeout.
constexpr int kPauses[8] = {0, 0, 0, 1, 10, 49, 50, 200};

struct Step {
  bool tick = false;
  int pause = 0;
  std::string bytes;  // fed one after another at the same time
};

void checkKeys(const std::vector<con::Key>& keys) {
  for (const con::Key& k : keys) {
    if (k.ch == 0) {
      FUZZ_CHECK(k.scan != 0);  // a key without a character always has its scan code
    } else {
      FUZZ_CHECK(k.scan == 0);
      FUZZ_CHECK(k.ch != 127);  // Delete is Backspace; code 127 is never typed
    }
  }
}

// Runs the steps and returns the keys after the end. quick: no two bytes further apart than
// the Esc timeout (pauses cut short, ticks take no time).
std::vector<con::Key> decode(const std::vector<Step>& steps, bool quick) {
  con::KeyDecoder decoder;
  std::vector<con::Key> keys;
  int64_t now = 0;
  for (const Step& step : steps) {
    if (!quick)
      now += step.pause;
    else if (!step.tick)
      now += std::min(step.pause, con::kEscTimeoutMs - 1);
    if (step.tick) {
      decoder.tick(now, keys);
      // A tick completes what is due: nothing pending is left overdue.
      FUZZ_CHECK(decoder.deadline() < 0 || decoder.deadline() > now);
    }
    for (char c : step.bytes) decoder.feed(static_cast<uint8_t>(c), now, keys);
    if (!step.bytes.empty()) FUZZ_CHECK(decoder.deadline() < 0 || decoder.deadline() > now);
  }
  decoder.finish(keys);
  FUZZ_CHECK(decoder.deadline() < 0);
  return keys;
}

// The keys that UTF-8 text without an Esc gives, or nothing when it is not valid UTF-8.
std::optional<std::vector<con::Key>> plainText(const std::string& bytes) {
  std::vector<con::Key> keys;
  for (std::size_t i = 0; i < bytes.size();) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    if (lead == 27) return std::nullopt;
    if (lead < 0x80) {
      if (lead == 0)
        keys.push_back({0, 3});
      else
        keys.push_back({lead == 127 ? uint8_t{8} : lead, 0});
      ++i;
      continue;
    }
    int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t code = lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
      const uint8_t b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xc0) != 0x80) return std::nullopt;
      code = (code << 6) | (b & 0x3f);
    }
    static const char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
      return std::nullopt;
    const int cp = con::unicodeToCp437(code);
    if (cp >= 0) keys.push_back({static_cast<uint8_t>(cp), 0});
    i += length;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  std::vector<Step> steps;
  std::string all;
  while (!in.empty()) {
    const uint8_t control = in.byte();
    Step step;
    step.pause = kPauses[(control >> 2) & 7];
    switch (control & 3) {
      case 0:
      case 1:
        step.bytes = std::string(in.bytes(1));
        break;
      case 2:
        step.bytes = std::string(in.bytes((control >> 5) + 2));
        break;
      case 3:
        step.tick = true;
        break;
    }
    all += step.bytes;
    steps.push_back(std::move(step));
  }

  const std::vector<con::Key> timed = decode(steps, false);
  checkKeys(timed);
  FUZZ_CHECK(timed.size() <= all.size());  // no byte makes more than one key

  // Pauses shorter than the Esc timeout change nothing: the keys are those of the same
  // bytes all at once.
  std::vector<Step> together(1);
  together[0].bytes = all;
  FUZZ_CHECK(decode(steps, true) == decode(together, true));

  // Text without an Esc is its characters, whatever the timing.
  if (const auto expected = plainText(all)) FUZZ_CHECK(timed == *expected);
  return 0;
}
