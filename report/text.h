// The report's text forms: log text as UTF-8, host paths made valid UTF-8, and JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Text of the PC character set (a log's, a term's) as UTF-8, as the screens show it.
std::string pcText(std::string_view bytes);
// Text without the blanks around it that pad a field on the screen.
std::string_view withoutBlanks(std::string_view bytes);
// A field of a log line as pcText, withoutBlanks.
std::string logText(std::string_view bytes);

// A host path as UTF-8: each byte that is not part of a valid UTF-8 character becomes U+FFFD,
// and so does a control character when controls is false (a tab or a line end would break a
// row of tab-separated values).
std::string hostText(std::string_view bytes, bool controls);

// text (UTF-8) as a JSON string with its quotes: quotes, backslash and control characters
// escaped, bytes that are not UTF-8 as U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace report
