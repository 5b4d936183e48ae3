// The password key, the generator and the coding kernel, against the plain byte-at-a-time
// model of the rules in test_model.h.
#include "tinlock/cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tinlock/kernel.h"
#include "tinlock/test_model.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

uint32_t modelSeed(const std::string& typed) {
  return model::seed(typed);
}
std::vector<uint8_t> modelCode(const std::vector<uint8_t>& bytes, uint32_t state, bool decode) {
  return model::code(bytes, state, decode);
}
uint32_t modelAdvance(uint32_t state, uint64_t steps) {
  return model::advance(state, steps);
}

// Takes the same path as a run: fold, key, seed. It overwrites the shared tl.Password, so each
// call replaces the password of the one before.
uint32_t seedFor(const std::string& typed) {
  tl.Password = foldPassword(typed);
  return seedOf(passwordKey());
}

TEST(PasswordKey, FoldsLettersOnlyAndCountsSixteenCharacters) {
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  };
  // Position i weighs 2^i and the key keeps 16 bits, so from the 17th character on each adds a
  // multiple of 65536 and drops out. The 16th weighs 32768: X and Y, codes 88 and 89, differ by
  // one there, which flips bit 15 of the key.
  const Case cases[] = {
      {"a-z fold to A-Z", "{ab}~", "{AB}~", true},
      {"braces are not brackets", "{ab}", "[AB]", false},
      {"codes above 127 are not folded", "\xE1\xE9", "\xC1\xC9", false},
      {"the backquote is not folded", "`", "@", false},
      {"only 16 characters count", "abcdefghijklmnopX", "abcdefghijklmnopY", true},
      {"the 16th character counts", "abcdefghijklmnoX", "abcdefghijklmnoY", false},
      {"a 30-character line", "abcdefghijklmnopqrstuvwxyz1234", "ABCDEFGHIJKLMNOPqrstu", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(seedFor(c.a), modelSeed(c.a));
    EXPECT_EQ(seedFor(c.b), modelSeed(c.b));
    EXPECT_EQ(seedFor(c.a) == seedFor(c.b), c.same);
  }
}

TEST(PasswordKey, KeepsTwentySixFoldedPositions) {
  // All 26 positions are kept although only the first 16 reach the key; the unused ones must be
  // code 0, hence the 23 zero bytes after three characters.
  EXPECT_EQ(foldPassword("ab{"), std::string("AB{") + std::string(23, '\0'));
  EXPECT_EQ(foldPassword("abcdefghijklmnopqrstuvwxyz0123"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(foldPassword("\xE4z\x7F"), std::string("\xE4Z\x7F") + std::string(23, '\0'));
}

TEST(PasswordKey, WidensBitFifteenWithTheSign) {
  // Sixteen A's sum to 65 * 65535: the key 0xFFBF, which is -65.
  tl.Password = foldPassword("aaaaaaaaaaaaaaaa");
  EXPECT_EQ(passwordKey(), -65);
  EXPECT_EQ(seedOf(passwordKey()), 0xFFFFFFBFu);
  tl.Password = foldPassword("secret");
  // SECRET sums to 83 + 2*69 + 4*67 + 8*82 + 16*69 + 32*84 = 4937, which is 0x1349. Bit 15 is
  // clear, so widening adds only zeros.
  EXPECT_EQ(passwordKey(), 0x1349);
  EXPECT_EQ(seedOf(passwordKey()), 0x1349u);
}

TEST(Generator, DrawsBitsSixteenToTwentyThree) {
  struct Case {
    const char* password;
    std::vector<uint8_t> draws;  // encoding zero bytes gives the draws themselves
  };
  // First draw for "A": the seed is 65, the next state 65 * 134775813 + 1 wraps to 170493254, its
  // upper 16 bits are 2601, and 2601 % 256 = 41.
  const Case cases[] = {
      {"A", {41, 183, 135, 82, 201, 163, 214, 48}},
      {"secret", {58, 218, 202, 255, 136, 180, 94, 76}},
      {"Tinderlock", {48, 206, 192, 167, 13, 217, 101, 202}},
      {"AAAAAAAAAAAAAAAA", {214, 89, 83, 101, 242, 64, 84, 166}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    tl.GeneratorState = seedFor(c.password);
    std::vector<uint8_t> drawn;
    for (std::size_t i = 0; i < c.draws.size(); ++i) drawn.push_back(nextRandom(256));
    EXPECT_EQ(drawn, c.draws);
    // The seed is worked out afresh because the draws above have moved tl.GeneratorState on.
    EXPECT_EQ(modelCode(std::vector<uint8_t>(c.draws.size(), 0), seedFor(c.password), false),
              c.draws);
  }
}

TEST(Generator, ReducesByTheRange) {
  const uint32_t seeds[] = {0, 1, 0x7FFF, 0xFFFF8000u, 0xDEADBEEFu};
  const uint16_t ranges[] = {0, 1, 7, 256, 1000, 65535};
  for (uint32_t seed : seeds) {
    for (uint16_t range : ranges) {
      tl.GeneratorState = seed;
      // Unsigned arithmetic wraps at 2^32 just as the generator's state does. The state must
      // advance even for range 0, where the result is 0 without a division.
      const uint32_t next = seed * 134775813u + 1u;
      EXPECT_EQ(nextRandom(range), range == 0 ? 0 : (next >> 16) % range);
      EXPECT_EQ(tl.GeneratorState, next);
    }
  }
}

TEST(Generator, JumpsAheadAsManySteps) {
  // Zero steps must give the identity, multiplier 1 and increment 0. The others set different bits
  // of the count, as generatorJump() handles one bit per round: 1000003 takes 20 rounds instead of
  // a million steps.
  const uint64_t steps[] = {0, 1, 2, 63, 64, 65, 5120, 1000003};
  for (uint64_t n : steps) {
    const GeneratorJump jump = generatorJump(n);
    // The jump does not depend on the state it is applied to, so one result must serve every seed.
    for (uint32_t seed : {0u, 0x1349u, 0xFFFFFFBFu}) {
      EXPECT_EQ(seed * jump.multiplier + jump.increment, modelAdvance(seed, n)) << n;
    }
  }
}

TEST(Kernel, MatchesTheByteRule) {
  // The sizes lie on and either side of 64 and 5120, plus an empty buffer, which must leave the
  // state at the seed.
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 127, 128, 200, 5119, 5120, 5121, 100003};
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (std::size_t size : sizes) {
    for (CodeMode mode : {CodeMode::Encode, CodeMode::Decode}) {
      SCOPED_TRACE("size " + std::to_string(size));
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      const uint32_t seed = random();
      // Worked out first, because codeBytes() overwrites its buffer.
      const std::vector<uint8_t> expected = modelCode(bytes, seed, mode == CodeMode::Decode);
      uint32_t state = seed;
      codeBytes(bytes.data(), bytes.size(), state, mode);
      EXPECT_EQ(bytes, expected);
      // Each byte takes one draw, so the state must end exactly size steps on; a later call relies
      // on that to continue the stream.
      EXPECT_EQ(state, modelAdvance(seed, size));
    }
  }
}

TEST(Kernel, OneStreamWhateverTheChunks) {
  // The draws run on over chunk ends, so any split codes like one call.
  std::vector<uint8_t> bytes(20000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  const std::vector<uint8_t> expected = modelCode(bytes, 0x1349, false);
  const std::size_t splits[] = {1, 3, 63, 64, 100, 5120, 7777};
  for (std::size_t split : splits) {
    std::vector<uint8_t> chunked = bytes;
    // Set once per split and carried through all its chunks; starting it again for each chunk
    // would repeat the first draws.
    uint32_t state = 0x1349;
    for (std::size_t at = 0; at < chunked.size(); at += split) {
      // The last chunk may be short: 20000 bytes split by 7777 end with one of 4446.
      codeBytes(chunked.data() + at, std::min(split, chunked.size() - at), state, CodeMode::Encode);
    }
    EXPECT_EQ(chunked, expected) << split;
  }
}

}  // namespace
}  // namespace tinlock
