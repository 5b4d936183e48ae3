#include "console/keys.h"

#include <cstring>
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
// its kin, VT220, rxvt and the Linux console; Alt with a letter arrives as Esc and the letter.
static const KeySequence kSequences[] = {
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
    {"\x1b"
     "a",
     30},  // Alt-A
    {"\x1b"
     "b",
     48},  // Alt-B
    {"\x1b"
     "c",
     46},  // Alt-C
    {"\x1b"
     "d",
     32},  // Alt-D
    {"\x1b"
     "e",
     18},  // Alt-E
    {"\x1b"
     "f",
     33},  // Alt-F
    {"\x1b"
     "g",
     34},  // Alt-G
    {"\x1b"
     "h",
     35},  // Alt-H
    {"\x1b"
     "i",
     23},  // Alt-I
    {"\x1b"
     "j",
     36},  // Alt-J
    {"\x1b"
     "k",
     37},  // Alt-K
    {"\x1b"
     "l",
     38},  // Alt-L
    {"\x1b"
     "m",
     50},  // Alt-M
    {"\x1b"
     "n",
     49},  // Alt-N
    {"\x1b"
     "o",
     24},  // Alt-O
    {"\x1b"
     "p",
     25},  // Alt-P
    {"\x1b"
     "q",
     16},  // Alt-Q
    {"\x1b"
     "r",
     19},  // Alt-R
    {"\x1b"
     "s",
     31},  // Alt-S
    {"\x1b"
     "t",
     20},  // Alt-T
    {"\x1b"
     "u",
     22},  // Alt-U
    {"\x1b"
     "v",
     47},  // Alt-V
    {"\x1b"
     "w",
     17},  // Alt-W
    {"\x1b"
     "x",
     45},  // Alt-X
    {"\x1b"
     "y",
     21},  // Alt-Y
    {"\x1b"
     "z",
     44},  // Alt-Z
    {"\x1b"
     "A",
     30},  // Alt-Shift-A (and Alt-A with Caps Lock)
    {"\x1b"
     "B",
     48},  // Alt-Shift-B
    {"\x1b"
     "C",
     46},  // Alt-Shift-C
    {"\x1b"
     "D",
     32},  // Alt-Shift-D
    {"\x1b"
     "E",
     18},  // Alt-Shift-E
    {"\x1b"
     "F",
     33},  // Alt-Shift-F
    {"\x1b"
     "G",
     34},  // Alt-Shift-G
    {"\x1b"
     "H",
     35},  // Alt-Shift-H
    {"\x1b"
     "I",
     23},  // Alt-Shift-I
    {"\x1b"
     "J",
     36},  // Alt-Shift-J
    {"\x1b"
     "K",
     37},  // Alt-Shift-K
    {"\x1b"
     "L",
     38},  // Alt-Shift-L
    {"\x1b"
     "M",
     50},  // Alt-Shift-M
    {"\x1b"
     "N",
     49},  // Alt-Shift-N
    {"\x1b"
     "O",
     24},  // Alt-Shift-O (also the start of the SS3 keys above)
    {"\x1b"
     "P",
     25},  // Alt-Shift-P
    {"\x1b"
     "Q",
     16},  // Alt-Shift-Q
    {"\x1b"
     "R",
     19},  // Alt-Shift-R
    {"\x1b"
     "S",
     31},  // Alt-Shift-S
    {"\x1b"
     "T",
     20},  // Alt-Shift-T
    {"\x1b"
     "U",
     22},  // Alt-Shift-U
    {"\x1b"
     "V",
     47},  // Alt-Shift-V
    {"\x1b"
     "W",
     17},  // Alt-Shift-W
    {"\x1b"
     "X",
     45},  // Alt-Shift-X
    {"\x1b"
     "Y",
     21},  // Alt-Shift-Y
    {"\x1b"
     "Z",
     44},  // Alt-Shift-Z
};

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
    // A control sequence with parameters that no table row names (a modified arrow, a
    // bracketed-paste mark): dropped whole rather than typed as its bytes.
    if (pendingLength_ >= 3 && pending_[1] == '[' && isCsiParameter(pending_[2]) &&
        (isCsiParameter(byte) || isCsiFinal(byte))) {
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
