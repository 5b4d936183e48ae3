// JSON Lines: one object a row, its members named by the columns, numbers as JSON numbers.
#include "report/formats.h"
#include "report/text.h"

namespace report {

namespace {

void header(std::string&, const std::vector<std::string_view>&) {}

void rowStart(std::string& out) {
  out.push_back('{');
}

void field(std::string& out, std::size_t index, std::string_view name, const Value& value) {
  if (index > 0) out.push_back(',');
  appendJsonString(out, name);
  out.push_back(':');
  if (!value.number) {
    appendJsonString(out, value.text);
  } else {
    out.append(value.text.empty() ? "null" : value.text);
  }
}

void rowEnd(std::string& out) {
  out.append("}\n");
}

}  // namespace

const FormatWriter kJsonLinesWriter = {
    .header = header,
    .rowStart = rowStart,
    .field = field,
    .rowEnd = rowEnd,
    .controlsInText = true,
    .recordAsTable = false,
};

}  // namespace report
