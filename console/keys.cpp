#include "console/keys.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "console/cp437.h"

namespace con {
namespace {

struct KeySequence {
  std::string_view bytes;
  uint8_t scan;  // kOpensString: not a key but the start of a report string
};

// A terminal's report strings (OSC, DCS, APC, PM) run to ST (Esc \) or BEL and type nothing.
constexpr uint8_t kOpensString = 0;
constexpr uint8_t kBel = 7;

// Every byte sequence a terminal sends for a special key, with its PC scan code (the
// character is always 0), and the openers of its report strings. The variants cover xterm and
// its kin, VT220, rxvt and the Linux console. Alt with a letter is added below.
constexpr KeySequence kSpecialKeys[] = {
    {"\x1b[A", scan::kUp},         // Up, normal cursor mode
    {"\x1b[B", scan::kDown},       // Down, normal cursor mode
    {"\x1b[C", scan::kRight},      // Right, normal cursor mode
    {"\x1b[D", scan::kLeft},       // Left, normal cursor mode
    {"\x1bOA", scan::kUp},         // Up, application cursor mode
    {"\x1bOB", scan::kDown},       // Down, application cursor mode
    {"\x1bOC", scan::kRight},      // Right, application cursor mode
    {"\x1bOD", scan::kLeft},       // Left, application cursor mode
    {"\x1b[H", scan::kHome},       // Home, xterm
    {"\x1b[F", scan::kEnd},        // End, xterm
    {"\x1bOH", scan::kHome},       // Home, xterm application mode
    {"\x1bOF", scan::kEnd},        // End, xterm application mode
    {"\x1b[1~", scan::kHome},      // Home, VT220 and Linux console
    {"\x1b[4~", scan::kEnd},       // End, VT220 and Linux console
    {"\x1b[7~", scan::kHome},      // Home, rxvt
    {"\x1b[8~", scan::kEnd},       // End, rxvt
    {"\x1b[2~", scan::kInsert},    // Ins
    {"\x1b[3~", scan::kDelete},    // Del
    {"\x1b[5~", scan::kPageUp},    // PgUp
    {"\x1b[6~", scan::kPageDown},  // PgDn
    {"\x1b[Z", 15},                // Shift-Tab
    {"\x1bOP", scan::kF1},         // F1, xterm
    {"\x1bOQ", scan::kF1 + 1},     // F2, xterm
    {"\x1bOR", scan::kF1 + 2},     // F3, xterm
    {"\x1bOS", scan::kF1 + 3},     // F4, xterm
    {"\x1b[11~", scan::kF1},       // F1, VT220 and rxvt
    {"\x1b[12~", scan::kF1 + 1},   // F2, VT220 and rxvt
    {"\x1b[13~", scan::kF1 + 2},   // F3, VT220 and rxvt
    {"\x1b[14~", scan::kF1 + 3},   // F4, VT220 and rxvt
    {"\x1b[[A", scan::kF1},        // F1, Linux console
    {"\x1b[[B", scan::kF1 + 1},    // F2, Linux console
    {"\x1b[[C", scan::kF1 + 2},    // F3, Linux console
    {"\x1b[[D", scan::kF1 + 3},    // F4, Linux console
    {"\x1b[[E", scan::kF1 + 4},    // F5, Linux console
    {"\x1b[15~", scan::kF1 + 4},   // F5
    {"\x1b[17~", scan::kF1 + 5},   // F6
    {"\x1b[18~", scan::kF1 + 6},   // F7
    {"\x1b[19~", scan::kF1 + 7},   // F8
    {"\x1b[20~", scan::kF1 + 8},   // F9
    {"\x1b[21~", scan::kF10},      // F10
    {"\x1b[23~", scan::kF11},      // F11
    {"\x1b[24~", scan::kF12},      // F12
    {"\x1b]", kOpensString},       // OSC: colour and title answers
    {"\x1bP", kOpensString},       // DCS: version and setting answers (alone: Alt-Shift-P)
    {"\x1b_", kOpensString},       // APC
    {"\x1b^", kOpensString},       // PM
};

// The PC scan codes of the letter keys, a to z.
constexpr uint8_t kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::size_t kAltLetters = 2 * std::size(kLetterScans);

// Alt with a letter arrives as Esc and the letter, lower case (a to z) or upper (Alt-Shift, or
// Caps Lock; Esc O is also the start of the SS3 keys): the bytes of each, two by two.
constexpr auto kAltLetterBytes = [] {
  std::array<char, 2 * kAltLetters> bytes{};
  for (std::size_t i = 0; i < kAltLetters; ++i) {
    bytes[2 * i] = static_cast<char>(kEsc);
    bytes[2 * i + 1] = static_cast<char>(i < 26 ? 'a' + i : 'A' + (i - 26));
  }
  return bytes;
}();

// The table the decoder looks keys up in: the special keys, then Alt with every letter.
constexpr auto kSequences = [] {
  std::array<KeySequence, std::size(kSpecialKeys) + kAltLetters> all{};
  std::size_t n = 0;
  for (const KeySequence& s : kSpecialKeys) all[n++] = s;
  for (std::size_t i = 0; i < kAltLetters; ++i)
    all[n++] = {std::string_view(&kAltLetterBytes[2 * i], 2), kLetterScans[i % 26]};
  return all;
}();

// Ctrl-@ (and Ctrl-Space) sends byte 0; the PC gives it as 0 with scan code 3.
constexpr uint8_t kCtrlAtScan = 3;

struct Match {
  const KeySequence* exact = nullptr;
  bool longer = false;       // some longer sequence starts with these bytes
  bool opensString = false;  // a string opener and the string's first byte
};

Match lookup(std::string_view bytes) {
  Match m;
  for (const KeySequence& s : kSequences) {
    if (s.scan == kOpensString && bytes.size() == s.bytes.size() + 1 &&
        bytes.substr(0, s.bytes.size()) == s.bytes) {
      m.opensString = true;
      continue;
    }
    if (s.bytes.size() < bytes.size() || s.bytes.substr(0, bytes.size()) != bytes) continue;
    if (s.scan == kOpensString) {
      m.longer = true;  // an opener alone waits for the string's first byte
      continue;
    }
    if (s.bytes.size() == bytes.size()) {
      m.exact = &s;
    } else {
      m.longer = true;
    }
  }
  return m;
}

bool isCsiParameter(uint8_t b) {
  return b >= 0x20 && b <= 0x3f;
}
bool isCsiFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7e;
}

}  // namespace

void KeyDecoder::feed(uint8_t byte, int64_t nowMs, std::vector<Key>& out) {
  // A pause longer than the timeout ends a pending Esc before this byte is looked at.
  tick(nowMs, out);

  if (skippingString_) {
    pendingSince_ = nowMs;
    if (!stringEsc_) {
      if (byte == kBel) skippingString_ = false;
      stringEsc_ = byte == kEsc;
      return;
    }
    skippingString_ = stringEsc_ = false;
    if (byte == '\\') return;  // ST
    // An Esc that is not ST ends the string and starts a sequence of its own.
    pending_[0] = kEsc;
    pendingLength_ = 1;
  }

  if (skippingSequence_) {
    pendingSince_ = nowMs;
    if (isCsiParameter(byte)) return;
    skippingSequence_ = false;
    if (isCsiFinal(byte)) return;
    // Anything else broke the report off; it is a key of its own.
  }

  if (pendingLength_ > 0) {
    pending_[pendingLength_++] = byte;
    pendingSince_ = nowMs;
    std::string_view bytes(reinterpret_cast<const char*>(pending_), pendingLength_);
    Match m = lookup(bytes);
    if (m.exact && !m.longer) {
      out.push_back({0, m.exact->scan});
      pendingLength_ = 0;
      return;
    }
    if (m.exact || m.longer) return;
    if (m.opensString) {
      pendingLength_ = 0;
      skippingString_ = true;
      feed(byte, nowMs, out);  // the string's first byte, which may end it
      return;
    }
    // A control sequence that no table row names (a modified arrow, a bracketed-paste mark,
    // the focus reports Esc [ I and Esc [ O): dropped whole rather than typed as its bytes.
    if (pendingLength_ >= 3 && pending_[1] == '[' && (isCsiParameter(byte) || isCsiFinal(byte))) {
      bool parameters = true;
      for (int i = 2; i < pendingLength_ - 1; ++i)
        parameters = parameters && isCsiParameter(pending_[i]);
      if (parameters) {
        pendingLength_ = 0;
        skippingSequence_ = isCsiParameter(byte);
        return;
      }
    }
    resolvePending(nowMs, out, pendingLength_ - 1);
    return;
  }

  if (utf8Have_ > 0) {
    if (utf8Continues(utf8Bytes_[0], utf8Have_, byte)) {
      utf8Bytes_[utf8Have_++] = byte;
      if (utf8Have_ == utf8Length_) {
        utf8Have_ = 0;
        // A character that the PC set lacks types nothing.
        const std::string_view bytes(reinterpret_cast<const char*>(utf8Bytes_),
                                     static_cast<std::size_t>(utf8Length_));
        const Utf8Char c = decodeUtf8(bytes);
        const int code = c.length == bytes.size() ? unicodeToCp437(c.code) : -1;
        if (code >= 0) {
          out.push_back({static_cast<uint8_t>(code), 0});
        } else {
          unusable(c.length == bytes.size() ? kNotInPcSet : kNotUtf8, out);
        }
      }
      return;
    }
    // An incomplete character is dropped; the byte that cut it short starts afresh.
    utf8Have_ = 0;
    unusable(kNotUtf8, out);
  }

  if (byte == kEsc) {
    pending_[0] = byte;
    pendingLength_ = 1;
    pendingSince_ = nowMs;
  } else if (byte == 0) {
    out.push_back({0, kCtrlAtScan});
  } else if (byte == 127) {
    out.push_back({8, 0});  // the Backspace of most terminals
  } else if (byte < 0x80) {
    out.push_back({byte, 0});
  } else if (const int length = utf8SequenceLength(byte)) {
    utf8Bytes_[0] = byte;
    utf8Have_ = 1;
    utf8Length_ = length;
  } else {
    // Other bytes (stray continuations, C0, C1, F5-FF) are not UTF-8.
    unusable(kNotUtf8, out);
  }
}

void KeyDecoder::resolvePending(int64_t nowMs, std::vector<Key>& out, int keep) {
  // The longest run of the first `keep` pending bytes that names a key is that key;
  // without one the Esc stands alone. What follows is input of its own.
  uint8_t rest[sizeof pending_];
  int length = pendingLength_;
  std::memcpy(rest, pending_, length);
  pendingLength_ = 0;
  int used = 1;
  Key key{kEsc, 0};
  for (int n = keep; n >= 2; --n) {
    Match m = lookup(std::string_view(reinterpret_cast<const char*>(rest), n));
    if (m.exact) {
      key = {0, m.exact->scan};
      used = n;
      break;
    }
  }
  out.push_back(key);
  for (int i = used; i < length; ++i) feed(rest[i], nowMs, out);
}

void KeyDecoder::tick(int64_t nowMs, std::vector<Key>& out) {
  if (deadline() < 0 || nowMs < deadline()) return;
  // A sequence or string that stops short is dropped, so that what follows types again.
  if (skippingString_) {
    skippingString_ = stringEsc_ = false;
  } else if (skippingSequence_) {
    skippingSequence_ = false;
  } else {
    resolvePending(nowMs, out, pendingLength_);
  }
}

int64_t KeyDecoder::deadline() const {
  if (pendingLength_ == 0 && !skippingSequence_ && !skippingString_) return -1;
  return pendingSince_ + kEscTimeoutMs;
}

void KeyDecoder::finish(std::vector<Key>& out) {
  // Input has ended, so nothing more can complete a sequence; an unfinished character of
  // UTF-8 is dropped.
  if (utf8Have_ > 0) unusable(kNotUtf8, out);
  utf8Have_ = 0;
  if (skippingString_) {
    skippingString_ = stringEsc_ = false;
  } else if (skippingSequence_) {
    skippingSequence_ = false;
  } else if (pendingLength_ > 0) {
    resolvePending(pendingSince_, out, pendingLength_);
    // Resolving may leave a new Esc pending (Esc Esc): that one stands alone too.
    finish(out);
  }
}

}  // namespace con
