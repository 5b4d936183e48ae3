#include "console/win32_text.h"

#include <gtest/gtest.h>

#include <string>

namespace con::win32 {
namespace {

struct TextCase {
  std::u16string utf16;
  std::string utf8;
};

// Both ways: each UTF-16 text gives these bytes, and the bytes give the text back.
TEST(Win32Text, UnitsAndBytesBothWays) {
  const TextCase cases[] = {
      {u"", ""},
      {u"LOG.KV", "LOG.KV"},
      {u"K\u00f6ln \u00c4\u00e9", "K\xc3\xb6ln \xc3\x84\xc3\xa9"},
      {u"\u0141\u00f3d\u017a \u20ac",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba \xe2\x82\xac"},
      {u"\U0001D11E", "\xf0\x9d\x84\x9e"},            // a pair is one character
      {u"a\xD800z", "a\xed\xa0\x80z"},                // a high surrogate alone
      {u"\xDC00", "\xed\xb0\x80"},                    // a low surrogate alone
      {u"\xDC00\xD800", "\xed\xb0\x80\xed\xa0\x80"},  // the wrong order pairs nothing
      {u"x\xD83D", "x\xed\xa0\xbd"},                  // cut off at the end
      {std::u16string(u"\xFFFF\u0000\u007f", 3), std::string("\xef\xbf\xbf\0\x7f", 5)},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(toUtf8(c.utf16), c.utf8);
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
  }
}

TEST(Win32Text, EveryUnitAloneComesBack) {
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    ASSERT_EQ(toUtf16(toUtf8(text)), text) << "unit " << static_cast<unsigned>(unit);
  }
}

// Two surrogates written apart in WTF-8 are one character again in UTF-16.
TEST(Win32Text, SurrogateFormsThatPairAreJoined) {
  EXPECT_EQ(toUtf16("\xed\xa0\xbd\xed\xb8\x80"), u"\U0001F600");
}

TEST(Win32Text, BytesThatAreNoCharacterBecomeReplacements) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xff", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // an overlong slash
      {"\xe2\x82", u"\uFFFD\uFFFD"},                      // cut short
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xe2\x82\xac\xe2", u"\u20ac\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf16(c.utf8), c.utf16);
}

}  // namespace
}  // namespace con::win32
