// Text between the programs' UTF-8 and Windows' UTF-16. Windows names may hold unpaired
// surrogates, which no UTF-8 can; they travel as WTF-8 (the surrogate's own three-byte form),
// so that every name read from the system comes back to it unchanged. Pure: built and tested
// on every system.
#pragma once

#include <string>
#include <string_view>

namespace con::win32 {

// UTF-16 to UTF-8; an unpaired surrogate becomes its three-byte WTF-8 form.
std::string toUtf8(std::u16string_view text);

// UTF-8 (WTF-8) to UTF-16: a three-byte surrogate form is that surrogate again, and two that
// make a pair are joined. A byte that starts no well-formed character becomes U+FFFD.
std::u16string toUtf16(std::string_view text);

}  // namespace con::win32
