/*
 * Drives a KeyDecoder with terminal bytes at times the tests choose and compares the keys that
 * come out; no real clock is read, so timeouts are exact to the millisecond. Tables whose timing
 * does not matter go through decode, which feeds everything at time 0 and then ends the input.
 * Tests of the timeout, or of keys that must come out at once, call the decoder directly, as
 * finish would hide a sequence still pending. Each table row gets a fresh decoder, so no state
 * carries over.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace con {
namespace {

// Feeds every byte at time nowMs and returns the keys that came out.
std::vector<Key> feedAll(KeyDecoder& d, std::string_view bytes, int64_t nowMs = 0) {
  // With one time for all bytes no timeout can pass between them; whatever is still pending
  // afterwards stays in d for the caller to end.
  std::vector<Key> out;
  for (char c : bytes) d.feed(static_cast<uint8_t>(c), nowMs, out);
  return out;
}

// All bytes at time 0, then the end of input; tellUnusable as the console asks it.
std::vector<Key> decode(std::string_view bytes, bool tellUnusable = false) {
  KeyDecoder d;
  // Set before the first byte, since a dropped character is told at the moment it is dropped and
  // not afterwards.
  d.tellUnusable(tellUnusable);
  std::vector<Key> out = feedAll(d, bytes);
  d.finish(out);
  return out;
}

Key ch(uint8_t c) {
  return {c, 0};
}
Key special(uint8_t scan) {
  return {0, scan};
}

// Keys as text, Up as (0,72), so that a failed comparison is readable; googletest has no printer
// of its own for Key and would show its bytes.
std::string show(const std::vector<Key>& keys) {
  std::string s;
  for (Key k : keys) s += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + ")";
  return s;
}

struct SequenceCase {
  const char* bytes;
  uint8_t scan;
};

TEST(KeyDecoder, EverySpecialKeySequence) {
  // Some literals are split after \x1b because a hex escape takes in every hex digit that follows:
  // unsplit, the a of Alt-A would become part of the escape.
  static const SequenceCase cases[] = {
      {"\x1b[A", scan::kUp},
      {"\x1b[B", scan::kDown},
      {"\x1b[C", scan::kRight},
      {"\x1b[D", scan::kLeft},
      {"\x1bOA", scan::kUp},
      {"\x1bOB", scan::kDown},
      {"\x1bOC", scan::kRight},
      {"\x1bOD", scan::kLeft},
      {"\x1b[H", scan::kHome},
      {"\x1b[F", scan::kEnd},
      {"\x1bOH", scan::kHome},
      {"\x1bOF", scan::kEnd},
      {"\x1b[1~", scan::kHome},
      {"\x1b[4~", scan::kEnd},
      {"\x1b[7~", scan::kHome},
      {"\x1b[8~", scan::kEnd},
      {"\x1b[2~", scan::kInsert},
      {"\x1b[3~", scan::kDelete},
      {"\x1b[5~", scan::kPageUp},
      {"\x1b[6~", scan::kPageDown},
      {"\x1b[Z", 15},
      {"\x1bOP", 59},
      {"\x1bOQ", 60},
      {"\x1bOR", 61},
      {"\x1bOS", 62},
      {"\x1b[11~", 59},
      {"\x1b[12~", 60},
      {"\x1b[13~", 61},
      {"\x1b[14~", 62},
      {"\x1b[[A", 59},
      {"\x1b[[B", 60},
      {"\x1b[[C", 61},
      {"\x1b[[D", 62},
      {"\x1b[[E", 63},
      {"\x1b[15~", 63},
      {"\x1b[17~", 64},
      {"\x1b[18~", 65},
      {"\x1b[19~", 66},
      {"\x1b[20~", 67},
      {"\x1b[21~", 68},
      {"\x1b[23~", 133},
      {"\x1b[24~", 134},
      {"\x1b"
       "a",
       30},
      {"\x1b"
       "q",
       16},
      {"\x1b"
       "z",
       44},
      {"\x1b"
       "m",
       50},
      {"\x1b"
       "X",
       45},
      {"\x1b"
       "O",
       24},
  };
  for (const SequenceCase& c : cases) {
    // Complete at once: the key comes out on its last byte, before any end of input.
    KeyDecoder d;
    std::vector<Key> out = feedAll(d, c.bytes);
    // Esc O is a key and also the start of rows such as Esc O P, so its key is held back until the
    // timeout at 50 ms.
    if (std::string_view(c.bytes) == "\x1bO") d.tick(kEscTimeoutMs, out);  // Alt-O waits
    EXPECT_EQ(out, std::vector<Key>{special(c.scan)}) << "sequence " << c.bytes + 1;
    EXPECT_EQ(d.deadline(), -1);
  }
}

TEST(KeyDecoder, EveryLetterWithAltHasItsScanCode) {
  // PC scan codes of the letter keys, a to z.
  static const uint8_t scans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    for (char letter : {static_cast<char>('a' + i), static_cast<char>('A' + i)}) {
      KeyDecoder d;
      std::vector<Key> out = feedAll(d, std::string("\x1b") + letter);
      // Only O and P need this tick, as Esc O can begin an SS3 key and Esc P a DCS string; for the
      // other letters the key is already out and nothing is pending.
      d.tick(kEscTimeoutMs, out);
      EXPECT_EQ(out, std::vector<Key>{special(scans[i])}) << letter;
    }
  }
}

struct BytesCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(KeyDecoder, PlainBytesAndUtf8) {
  // A character cut short is dropped, but the byte that cuts it is read afresh: in C3 C3 A9 the
  // second C3 ends the first and then forms é with A9, key 130. The letter after a bad sequence
  // shows that the decoder has recovered.
  static const BytesCase cases[] = {
      {"ASCII as is", "aZ 9~", {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
      {"control keys as is",
       "\x01\x04\x06\x13\r\t\n",
       {ch(1), ch(4), ch(6), ch(19), ch(13), ch(9), ch(10)}},
      {"DEL and BS are both Backspace", "\x7f\x08", {ch(8), ch(8)}},
      {"Ctrl-@ is 0 and scan 3", std::string(1, '\0'), {special(3)}},
      {"two-byte UTF-8", "\xc3\xa9\xc3\x84", {ch(130), ch(142)}},            // é Ä
      {"three-byte UTF-8", "\xe2\x96\x91\xe2\x95\x90", {ch(176), ch(205)}},  // ░ ═
      {"no-break space and pound", "\xc2\xa0\xc2\xa3", {ch(255), ch(156)}},
      {"a typed smiley is not Ctrl-A",
       "\xe2\x98\xba"
       "a",
       {ch('a')}},  // ☺
      {"house sign is not DEL",
       "\xe2\x8c\x82"
       "a",
       {ch('a')}},  // ⌂
      {"character without a PC code",
       "\xe2\x82\xac"
       "b",
       {ch('b')}},  // €
      {"four-byte UTF-8 has no PC code",
       "\xf0\x9f\x98\x80"
       "c",
       {ch('c')}},
      {"C1 control is dropped",
       "\xc2\x85"
       "d",
       {ch('d')}},
      {"stray continuation",
       "\x80\xbf"
       "a",
       {ch('a')}},
      {"invalid lead bytes",
       "\xc0\xaf\xc1\xbf\xf5\x80\xff"
       "a",
       {ch('a')}},
      {"overlong three-byte form",
       "\xe0\x80\xaf"
       "a",
       {ch('a')}},
      {"UTF-16 surrogate",
       "\xed\xa0\x80"
       "a",
       {ch('a')}},
      {"above U+10FFFF",
       "\xf4\x90\x80\x80"
       "a",
       {ch('a')}},
      {"cut short by ASCII",
       "\xc3"
       "a\xe2\x96"
       "b",
       {ch('a'), ch('b')}},
      {"cut short by a lead byte", "\xc3\xc3\xa9", {ch(130)}},
      {"cut short by Esc", "\xc3\x1b[A", {special(scan::kUp)}},
      {"unfinished at the end", "a\xe2\x96", {ch('a')}},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.name;
  }
}

// Asked for it, the decoder tells what it drops, so that a password can refuse it.
TEST(KeyDecoder, TellsWhatCannotBeAKey) {
  // One code stands for one dropped unit: FF and 80 are told separately, each being unusable by
  // itself, while the unfinished E2 96 at the end of input gives a single code for its two bytes.
  static const BytesCase cases[] = {
      {"a character the PC set lacks",
       "\xe2\x82\xac"
       "b",
       {special(kNotInPcSet), ch('b')}},
      {"a PC letter is a key", "\xc3\xa9", {ch(130)}},
      {"invalid bytes",
       "\xff\x80"
       "a",
       {special(kNotUtf8), special(kNotUtf8), ch('a')}},
      {"cut short by ASCII",
       "\xc3"
       "a",
       {special(kNotUtf8), ch('a')}},
      {"unfinished at the end", "a\xe2\x96", {ch('a'), special(kNotUtf8)}},
  };
  for (const BytesCase& c : cases) EXPECT_EQ(show(decode(c.bytes, true)), show(c.keys)) << c.name;
}

TEST(KeyDecoder, EscapeNotFollowedByASequence) {
  // In Esc [ 1 Esc [ B the second Esc fits no row, so the first comes out alone, [ and 1 are fed
  // again as plain characters, and the second Esc begins the Down key. Esc [ [ x is typed out as
  // well, although x could end a control sequence, because the second [ is no parameter byte.
  static const BytesCase cases[] = {
      {"Esc and a digit",
       "\x1b"
       "1",
       {ch(kEsc), ch('1')}},
      {"Esc and Enter", "\x1b\r", {ch(kEsc), ch(13)}},
      {"Esc Esc", "\x1b\x1b", {ch(kEsc), ch(kEsc)}},
      {"Esc Esc and an arrow", "\x1b\x1b[A", {ch(kEsc), special(scan::kUp)}},
      {"Esc and UTF-8", "\x1b\xc3\xa9", {ch(kEsc), ch(130)}},
      {"broken CSI cut by Esc", "\x1b[1\x1b[B", {ch(kEsc), ch('['), ch('1'), special(scan::kDown)}},
      {"Alt-O then a letter", "\x1bOx", {special(24), ch('x')}},
      {"Linux console prefix broken", "\x1b[[x", {ch(kEsc), ch('['), ch('['), ch('x')}},
      {"lone Esc at the end", "\x1b", {ch(kEsc)}},
      {"CSI prefix at the end", "\x1b[", {ch(kEsc), ch('[')}},
      {"SS3 prefix at the end is Alt-O", "\x1bO", {special(24)}},
      {"partial sequence at the end", "\x1b[1", {ch(kEsc), ch('['), ch('1')}},
      {"double Esc at the end", "a\x1b\x1b", {ch('a'), ch(kEsc), ch(kEsc)}},
      // Reports of keys with modifiers, or other parameter sequences, type nothing.
      {"modified arrow dropped",
       "\x1b[1;5C"
       "a",
       {ch('a')}},
      {"modified function key dropped",
       "\x1b[15;2~"
       "b",
       {ch('b')}},
      {"unknown parameter sequence dropped", "\x1b[200~x\x1b[201~", {ch('x')}},
      {"dropped sequence cut by a control", "\x1b[1;5\r", {ch(13)}},
      // So do those without parameters: the focus reports of a terminal that a crashed
      // program left reporting, and any other final byte no row names.
      {"focus in dropped", "\x1b[Ia", {ch('a')}},
      {"focus out dropped", "\x1b[Ob", {ch('b')}},
      {"CSI without parameters dropped", "\x1b[xc", {ch('c')}},
      {"CSI with intermediate dropped", "\x1b[ qd", {ch('d')}},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.name;
  }
}

// Answers a terminal sends unasked or to another program's query: each byte fed alone.
TEST(KeyDecoder, ReportStringsTypeNothing) {
  // The byte after an opener decides: with one the string begins and is swallowed, without one Esc
  // ] is typed as two keys and Esc P is Alt-Shift-P. That byte may itself end the string, as the
  // BEL of the empty one does. An Esc inside a string followed by anything but a backslash starts
  // a sequence of its own, so Esc [ A in the middle of a report still gives Up.
  static const BytesCase cases[] = {
      {"background colour answer ended by ST",
       "\x1b]11;rgb:0000/0000/0000\x1b\\"
       "ab",
       {ch('a'), ch('b')}},
      {"title ended by BEL",
       "\x1b]0;title\x07"
       "x",
       {ch('x')}},
      {"DCS version answer",
       "\x1b"
       "P>|xterm(390)\x1b\\"
       "y",
       {ch('y')}},
      {"APC",
       "\x1b_Gi=1;OK\x1b\\"
       "z",
       {ch('z')}},
      {"PM",
       "\x1b^note\x1b\\"
       "q",
       {ch('q')}},
      {"UTF-8 and controls inside a string",
       "\x1b]2;K\xc3\xb6ln\r\x7f\x03\x07"
       "k",
       {ch('k')}},
      {"an empty string", "\x1b]\x07\x1b_\x1b\\a", {ch('a')}},
      {"two answers in a row", "\x1b]10;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:0/0/0\x1b\\", {}},
      {"a string cut by a key sequence", "\x1b]11;rgb\x1b[A", {special(scan::kUp)}},
      {"a string cut by an Alt key",
       "\x1b]11;rgb\x1b"
       "x",
       {special(45)}},
      {"a string at the end of input", "a\x1b]11;rgb:00", {ch('a')}},
      {"the Esc of ST at the end of input", "\x1b]11;\x1b", {}},
      {"Esc ] alone at the end", "\x1b]", {ch(kEsc), ch(']')}},
      {"Esc P alone is Alt-Shift-P", "\x1bP", {special(25)}},
      {"Esc Esc ] and a string", "\x1b\x1b]0;t\x07", {ch(kEsc)}},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.name;
  }
}

// A sequence or string that stops short ends when no byte comes within the Esc timeout, so
// that the keys after it type again. Each feed is one byte at its time; an empty one a tick.
TEST(KeyDecoder, CutShortSequencesAndStringsEndAtTheTimeout) {
  struct Feed {
    int64_t at;
    std::string bytes;
  };
  struct TimedCase {
    const char* name;
    std::vector<Feed> feeds;
    std::vector<Key> keys;  // before any end of input
  };
  // The timeout runs from the last byte, not the first: the report in pieces takes 150 ms, but no
  // gap exceeds 40. It has passed at exactly 50, so a string survives the tick at 49 and ends with
  // the one at 50. In the row of the DCS cut short, the bytes at 49 move the limit to 99, when y
  // is typed as itself.
  const TimedCase cases[] = {
      {"a report in pieces within the timeout",
       {{0, "\x1b]"}, {30, "11;rgb:0000/"}, {70, "0000/0000"}, {110, "\x1b"}, {150, "\\a"}},
       {ch('a')}},
      {"a stray Esc ] then a pause",
       {{0, "\x1b"}, {10, "]"}, {100, "ab"}},
       {ch(kEsc), ch(']'), ch('a'), ch('b')}},
      {"a stray Esc ] and a key, then a pause", {{0, "\x1b]x"}, {50, "ab"}}, {ch('a'), ch('b')}},
      {"a tick ends the string", {{0, "\x1b]1"}, {49, ""}, {50, ""}, {50, "b"}}, {ch('b')}},
      {"ST too late", {{0, "\x1b]11;rgb:0/0/0\x1b"}, {50, "\\"}}, {ch('\\')}},
      {"DCS needs its first byte within the timeout",
       {{0, "\x1bP"}, {50, "x"}},
       {special(25), ch('x')}},
      {"a DCS cut short", {{0, "\x1bP"}, {49, "1$r"}, {99, "y"}}, {ch('y')}},
      {"a dropped CSI cut short", {{0, "\x1b[1;5"}, {50, "C"}}, {ch('C')}},
      {"Esc [ typed, then a letter", {{0, "\x1b["}, {50, "I"}}, {ch(kEsc), ch('['), ch('I')}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder d;
    std::vector<Key> out;
    for (const Feed& f : c.feeds) {
      if (f.bytes.empty()) d.tick(f.at, out);
      for (char b : f.bytes) d.feed(static_cast<uint8_t>(b), f.at, out);
    }
    EXPECT_EQ(show(out), show(c.keys)) << c.name;
    // No finish is called here, so this shows that the last feed left nothing waiting.
    EXPECT_EQ(d.deadline(), -1) << c.name;
  }
}

TEST(KeyDecoder, LoneEscAfterTheTimeout) {
  KeyDecoder d;
  std::vector<Key> out;
  d.feed(kEsc, 1000, out);
  EXPECT_EQ(d.deadline(), 1000 + kEscTimeoutMs);
  // At 1049 the Esc may still become the start of a sequence; at 1050 it is delivered.
  d.tick(1000 + kEscTimeoutMs - 1, out);
  EXPECT_TRUE(out.empty());
  d.tick(1000 + kEscTimeoutMs, out);
  EXPECT_EQ(out, std::vector<Key>{ch(kEsc)});
  EXPECT_EQ(d.deadline(), -1);

  // A byte after the timeout follows a lone Esc, even without a tick in between.
  out.clear();
  d.feed(kEsc, 2000, out);
  // feed looks at the time first: at 2055 the limit of 2050 has passed, so Esc comes out, and [
  // and A are typed rather than read as Up.
  d.feed('[', 2000 + kEscTimeoutMs + 5, out);
  d.feed('A', 2000 + kEscTimeoutMs + 5, out);
  EXPECT_EQ(show(out), show({ch(kEsc), ch('['), ch('A')}));

  // Alt-letter needs the letter within the timeout.
  out.clear();
  d.feed(kEsc, 3000, out);
  // The limit itself is already too late, so this is Esc and x and not scan code 45.
  d.feed('x', 3000 + kEscTimeoutMs, out);
  EXPECT_EQ(show(out), show({ch(kEsc), ch('x')}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  // Bytes of one key arriving in pieces, each within the timeout of the last.
  KeyDecoder d;
  std::vector<Key> out;
  d.feed(kEsc, 0, out);
  d.tick(30, out);
  d.feed('[', 30, out);
  // The [ at 30 moved the limit from 50 to 80, so the sequence is still open here.
  d.tick(70, out);
  d.feed('2', 70, out);
  d.feed('4', 110, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.deadline(), 110 + kEscTimeoutMs);
  d.feed('~', 150, out);
  EXPECT_EQ(out, std::vector<Key>{special(scan::kF12)});

  // A prefix shared by several rows waits for the byte that decides.
  out.clear();
  // Esc [ 1 begins Home as well as F1 to F8, hence nothing comes out yet; the second 1 and the ~
  // leave only F1.
  out = feedAll(d, "\x1b[1", 500);
  EXPECT_TRUE(out.empty());
  d.feed('1', 510, out);
  d.feed('~', 520, out);
  EXPECT_EQ(out, std::vector<Key>{special(scan::kF1)});

  // SS3: Esc O then P is F1, not Alt-O and P.
  out.clear();
  out = feedAll(d, "\x1bO", 600);
  d.tick(640, out);
  d.feed('P', 640, out);
  EXPECT_EQ(out, std::vector<Key>{special(scan::kF1)});
}

TEST(KeyDecoder, KeysAroundSequencesKeepTheirOrder) {
  // Table keys, UTF-8 and plain bytes take different branches of feed, and each must leave its
  // state empty so that the next byte starts a new key. The final 7F comes out as Backspace, 8.
  EXPECT_EQ(show(decode("a\x1b[Ab\xc3\xa9\x1b[6~\x7f")),
            show({ch('a'), special(scan::kUp), ch('b'), ch(130), special(scan::kPageDown), ch(8)}));
}

}  // namespace
}  // namespace con
