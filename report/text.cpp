/*
 * Turns bytes into text fit for output. Bytes of the PC set are mapped one by one to glyphs, while
 * host text is walked one UTF-8 character at a time, with what does not decode replaced.
 */
#include "report/text.h"

#include <cstdint>

#include "console/cp437.h"

namespace report {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 character at text[i], or 0.
std::size_t characterLength(std::string_view text, std::size_t i) {
  if (static_cast<uint8_t>(text[i]) < 0x80) return 1;
  // A length of 0 makes the callers replace a single byte and try again at the next one.
  return con::decodeUtf8(text.substr(i)).length;
}

}  // namespace

std::string_view withoutBlanks(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(' ');
  // Without this, text of blanks alone would make substr throw, as npos is beyond its end.
  if (first == std::string_view::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

std::string logText(std::string_view bytes) {
  return pcText(withoutBlanks(bytes));
}

std::string pcText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text.append(con::cp437ToUtf8(static_cast<uint8_t>(c)));
  return text;
}

std::string hostText(std::string_view bytes, bool controls) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = characterLength(bytes, i);
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (n == 0 || (!controls && (b < 0x20 || b == 0x7F))) {
      text.append(kReplacement);
      // An invalid byte counts as one, so the loop always moves on.
      i += n == 0 ? 1 : n;
    } else {
      text.append(bytes.substr(i, n));
      i += n;
    }
  }
  return text;
}

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const std::size_t n = characterLength(text, i);
    if (n == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (b < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

}  // namespace report
