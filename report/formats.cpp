/*
 * Turns rows of values into one format's text: a Table picks the format's writer once and lets its
 * functions append to the buffer of an Output. The header goes in when the Table is made, so
 * making one without rows still writes it.
 */
#include "report/formats.h"

namespace report {

const FormatWriter& writerOf(Format format) {
  switch (format) {
    case Format::Tsv:
      return kTsvWriter;
    case Format::JsonLines:
      return kJsonLinesWriter;
    case Format::Adif:
      return kAdifWriter;
  }
  return kTsvWriter;
}

Table::Table(Output& out, Format format, std::vector<std::string_view> names)
    : out_(out), writer_(writerOf(format)), names_(std::move(names)) {
  writer_.header(out_.buffer(), names_);
}

void Table::row(const std::vector<Value>& values) {
  std::string& b = out_.buffer();
  writer_.rowStart(b);
  // The column's name is found by the value's position, so a row must not hold more values than
  // the table has names.
  for (std::size_t i = 0; i < values.size(); ++i) writer_.field(b, i, names_[i], values[i]);
  writer_.rowEnd(b);
  // Called only after the row's end, so a block never splits a row.
  out_.rowDone();
}

void writeRecord(Output& out, Format format,
                 const std::vector<std::pair<std::string_view, Value>>& fields) {
  if (writerOf(format).recordAsTable) {
    Table t(out, format, {"name", "value"});
    for (const auto& [name, value] : fields) t.row({text(std::string(name)), value});
    return;
  }
  std::vector<std::string_view> names;
  std::vector<Value> values;
  for (const auto& [name, value] : fields) {
    names.push_back(name);
    values.push_back(value);
  }
  Table t(out, format, std::move(names));
  t.row(values);
}

}  // namespace report
