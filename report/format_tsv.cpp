// Tab-separated values: a header row of the column names, then one line a row; a field whose
// blanks count stands between quotes.
#include "report/formats.h"

namespace report {

namespace {

void header(std::string& out, const std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.push_back('\t');
    out.append(names[i]);
  }
  out.push_back('\n');
}

void rowStart(std::string&) {}

void field(std::string& out, std::size_t index, std::string_view, const Value& value) {
  if (index > 0) out.push_back('\t');
  if (value.blanksCount) out.push_back('"');
  out.append(value.text);
  if (value.blanksCount) out.push_back('"');
}

void rowEnd(std::string& out) {
  out.push_back('\n');
}

}  // namespace

// A tab or a line end in a value would break its row.
const FormatWriter kTsvWriter = {
    .header = header,
    .rowStart = rowStart,
    .field = field,
    .rowEnd = rowEnd,
    .controlsInText = false,
    .recordAsTable = true,
};

}  // namespace report
