// ADIF's tagged text (an ADI file): each field as <NAME:LENGTH>value, a record ending <EOR>.
#include "report/formats.h"

namespace report {

namespace {

// The header is the command's own (appendAdifHeader): a record's columns are its field names.
void header(std::string&, const std::vector<std::string_view>&) {}

void rowStart(std::string&) {}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  out.push_back('<');
  out.append(name);
  out.push_back(':');
  out.append(std::to_string(value.size()));
  out.push_back('>');
  out.append(value);
}

// A field without a value is no field of the record.
void field(std::string& out, std::size_t, std::string_view name, const Value& value) {
  if (value.text.empty()) return;
  appendField(out, name, value.text);
  out.push_back(' ');
}

void rowEnd(std::string& out) {
  out.append("<EOR>\n");
}

}  // namespace

void appendAdifHeader(std::string& out, std::string_view text,
                      const std::vector<std::pair<std::string_view, std::string>>& fields) {
  out.append(text);
  out.push_back('\n');
  for (const auto& [name, value] : fields) {
    appendField(out, name, value);
    out.push_back('\n');
  }
  out.append("<EOH>\n");
}

// Its values are ASCII text, lengths counted in bytes: the command writes none with controls.
const FormatWriter kAdifWriter = {
    .header = header,
    .rowStart = rowStart,
    .field = field,
    .rowEnd = rowEnd,
    .controlsInText = false,
    .recordAsTable = true,
};

}  // namespace report
