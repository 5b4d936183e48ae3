// The report's output: standard output in blocks, and tables written in one of its formats.
// A format is one file (format_*.cpp) with its FormatWriter, and one value of Format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report.h"

namespace report {

enum class Format { Tsv, JsonLines, Adif };

// One value of a row: text, or a number (a JSON number; null when absent).
struct Value {
  std::string text;
  bool number = false;
  bool blanksCount = false;  // text whose blanks at its ends tell it apart
};

inline Value text(std::string t) {
  return {std::move(t), false};
}
// A field as logged, blanks and all: tab-separated values write it between quotes.
inline Value asLogged(std::string t) {
  return {std::move(t), false, true};
}
inline Value number(int64_t n) {
  return {std::to_string(n), true};
}

// How a format writes a table: what stands before the first row, and each row's start, fields
// and end. Each writes to the end of out.
struct FormatWriter {
  void (*header)(std::string& out, const std::vector<std::string_view>& names);
  void (*rowStart)(std::string& out);
  // Field `index` of a row; name is its column's.
  void (*field)(std::string& out, std::size_t index, std::string_view name, const Value& value);
  void (*rowEnd)(std::string& out);
  // Whether a text value may hold control characters (the format escapes them).
  bool controlsInText;
  // Whether a record of named values is written as a table of name and value rows, because
  // one row of it would need a header row of its own.
  bool recordAsTable;
};

extern const FormatWriter kTsvWriter;        // a header row, then tab-separated rows
extern const FormatWriter kJsonLinesWriter;  // one JSON object a row
extern const FormatWriter kAdifWriter;       // an ADIF record a row, its empty fields left out

// ADIF's file header: a line of text, then the fields, each on a line, and <EOH>.
void appendAdifHeader(std::string& out, std::string_view text,
                      const std::vector<std::pair<std::string_view, std::string>>& fields);

const FormatWriter& writerOf(Format format);

// Standard output, in blocks; the first failed write is kept and nothing more is written.
class Output {
 public:
  explicit Output(const Streams& io) : io_(io) {}
  std::string& buffer() { return buffer_; }
  void rowDone() {
    if (buffer_.size() >= kBlock) flush();
  }
  // 0 or the errno of the first failed write.
  int finish() {
    flush();
    return error_;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = io_.out(buffer_);
    buffer_.clear();
  }
  const Streams& io_;
  std::string buffer_;
  int error_ = 0;
};

// A table of named columns in a format; the header is written when it is made.
class Table {
 public:
  Table(Output& out, Format format, std::vector<std::string_view> names);
  void row(const std::vector<Value>& values);

 private:
  Output& out_;
  const FormatWriter& writer_;
  std::vector<std::string_view> names_;
};

// Named values that belong together (the summary): one row with the names as its columns, or
// where the format would want a header row for it, a table of name and value rows.
void writeRecord(Output& out, Format format,
                 const std::vector<std::pair<std::string_view, Value>>& fields);

}  // namespace report
