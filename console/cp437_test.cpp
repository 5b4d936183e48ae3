/*
 * Checks the code page in both directions: what a terminal receives for a cell's code, and which
 * code host text becomes. The first test runs every code through both output modes, the second
 * sends a table of texts through screenCodes under each fallback, and the third feeds glyphs from
 * cp437ToUtf8 back into screenCodes.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace con {
namespace {

TEST(Glyph, NeverAControlByte) {
  for (bool utf8 : {true, false})
    for (int code = 0; code < 256; ++code) {
      const std::string_view g = glyph(static_cast<uint8_t>(code), utf8);
      // An empty glyph would pass the byte loop below without a single check.
      ASSERT_FALSE(g.empty());
      for (char ch : g) {
        const auto b = static_cast<unsigned char>(ch);
        ASSERT_TRUE(b >= 32 && b != 127) << "code " << code;
        // Multi-byte UTF-8 consists of bytes from 128 up, so only the ASCII mode can rule them
        // out.
        if (!utf8) {
          ASSERT_LT(b, 128) << "code " << code;
        }
      }
    }
  EXPECT_EQ(glyph(27, true), "←");
  EXPECT_EQ(glyph(201, true), "╔");
  EXPECT_EQ(glyph('A', false), "A");
}

TEST(ScreenCodes, EachCallerKeepsItsFallback) {
  struct Case {
    const char* text;
    const char* question;   // Lacking::Question
    const char* keepBytes;  // Lacking::KeepBytes
    const char* drop;       // Lacking::Drop
  };
  // Some literals are split because a hex escape takes every hex digit that follows: "\xb3d" would
  // be read as one escape, not as a byte and a "d".
  const Case cases[] = {
      {"LOG.KV", "LOG.KV", "LOG.KV", "LOG.KV"},                      // ASCII as it is
      {"\t\x7f", "\t\x7f", "\t\x7f", "\t\x7f"},                      // controls too
      {"na\xc3\xafve", "na\x8bve", "na\x8bve", "na\x8bve"},          // ï is a PC code
      {"\xe2\x95\x94\xc2\xa0", "\xc9\xff", "\xc9\xff", "\xc9\xff"},  // box corner, no-break space
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       "?\xa2"
       "d?",
       "\xc5\x81\xa2"
       "d\xc5\xba",
       "\xa2"
       "d"},                                                  // Łódź
      {"\xe2\x98\xba", "?", "\xe2\x98\xba", ""},              // ☺ is a glyph, not a character
      {"\xf0\x9f\x98\x80!", "?!", "\xf0\x9f\x98\x80!", "!"},  // four bytes
      {"K\xf6ln", "K\xf6ln", "K\xf6ln", "K\xf6ln"},           // Latin-1: not UTF-8
      {"\xc3", "\xc3", "\xc3", "\xc3"},                       // cut short
      {"\xc3(", "\xc3(", "\xc3(", "\xc3("},                   // broken off
      {"\xc0\xaf", "\xc0\xaf", "\xc0\xaf", "\xc0\xaf"},       // overlong
      {"\xe0\x80\xaf", "\xe0\x80\xaf", "\xe0\x80\xaf", "\xe0\x80\xaf"},  // overlong
      {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80"},  // a surrogate
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80",
       "\xf4\x90\x80\x80"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenCodes(c.text, Lacking::Question), c.question) << c.text;
    EXPECT_EQ(screenCodes(c.text, Lacking::KeepBytes), c.keepBytes) << c.text;
    EXPECT_EQ(screenCodes(c.text, Lacking::Drop), c.drop) << c.text;
  }
}

// Starts at 128 because lower codes need not return: ☺ comes out as "?" in the table above. A
// glyph missing from the way back would also give "?", code 63, which equals no code tested here.
TEST(ScreenCodes, EveryUpperCodeComesBackFromItsGlyph) {
  for (int code = 128; code < 256; ++code)
    EXPECT_EQ(screenCodes(cp437ToUtf8(static_cast<uint8_t>(code)), Lacking::Question),
              std::string(1, static_cast<char>(code)));
}

}  // namespace
}  // namespace con
