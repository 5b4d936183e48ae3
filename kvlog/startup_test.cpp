#include "kvlog/startup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "kvlog/kvlog.h"
#include "kvlog/paths.h"

namespace kvlog {
namespace {

TEST(UpcaseChar, Codes97To127AndEightAccentedLetters) {
  struct Case {
    int in, out;
  };
  const Case cases[] = {
      {'a', 'A'},
      {'z', 'Z'},
      {'{', '['},
      {'~', '^'},
      {127, 95},
      {'`', '`'},
      {'A', 'A'},
      {'Z', 'Z'},
      {'0', '0'},
      {'/', '/'},
      {'\\', '\\'},
      {' ', ' '},
      {0, 0},
      // The small letters whose capitals the PC set has: ä ö ü é å æ ñ ç.
      {132, 142},
      {148, 153},
      {129, 154},
      {130, 144},
      {134, 143},
      {145, 146},
      {164, 165},
      {135, 128},
      // Their capitals, the other letters, the box lines and the rest stay.
      {142, 142},
      {153, 153},
      {154, 154},
      {128, 128},
      {133, 133},
      {160, 160},
      {152, 152},
      {225, 225},
      {200, 200},
      {255, 255},
      {186, 186},
      {244, 244},
  };
  for (const Case& c : cases) {
    char ch = static_cast<char>(c.in);
    upcaseChar(ch);
    EXPECT_EQ(static_cast<uint8_t>(ch), c.out) << "code " << c.in;
  }
}

TEST(DefaultLogPath, FromKvdir) {
  struct Case {
    const char* kvdir;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\", "C:\\LOG.KV"},       {"C:/", "C:/LOG.KV"},
      {"C:\\KV", "C:\\KV\\LOG.KV"}, {"C:\\KV\\", "C:\\KV\\\\LOG.KV"},
      {"ABC", "ABC\\LOG.KV"},  // three characters, but no root: ABCLOG.KV would be wrong
      {"/kv", "/kv\\LOG.KV"},       {"/home/op/kv", "/home/op/kv\\LOG.KV"},
      {"kv", "kv\\LOG.KV"},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultLogPathFor(c.kvdir), c.path) << c.kvdir;
  // A long KVDIR is kept whole: cut, it would name a directory nobody gave.
  EXPECT_EQ(defaultLogPathFor(std::string(300, 'k')), std::string(300, 'k') + "\\LOG.KV");
  EXPECT_EQ(kvdirOf(std::string(300, 'k')), std::string(300, 'k'));
}

TEST(CreditLine, ReadableAndGuarded) {
  const std::string_view stored = storedCreditLine();
  ASSERT_TRUE(creditLineIntact(stored));
  const std::string credit = readableCreditLine(stored);
  ASSERT_EQ(credit.size(), 22u);
  for (char c : credit) EXPECT_TRUE(c >= 32 && c < 127) << credit;
  // The name shown in the help line: characters 16 to 21, six letters.
  for (char c : credit.substr(15, 6)) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));

  struct Alteration {
    std::size_t at;
    int delta;
  };
  const Alteration alterations[] = {{0, 1}, {15, -1}, {20, 32}, {21, 255}, {10, 128}};
  for (const Alteration& a : alterations) {
    std::string altered(stored);
    altered[a.at] = static_cast<char>(static_cast<uint8_t>(altered[a.at]) + a.delta);
    EXPECT_FALSE(creditLineIntact(altered)) << "byte " << a.at;
  }
  std::string swapped(stored);
  std::swap(swapped[3], swapped[4]);
  EXPECT_FALSE(creditLineIntact(swapped));
  EXPECT_FALSE(creditLineIntact(stored.substr(0, 21)));
}

}  // namespace
}  // namespace kvlog
