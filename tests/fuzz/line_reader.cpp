// The log line reader on the fake file system, in reads of any size and with a read error
// anywhere, against a plain reference of the line rules.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/fake_files.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/log_lines.h"

namespace {

constexpr std::size_t kMaxLengths[8] = {255, 255, 1, 6, 52, 53, 254, 256};
constexpr std::size_t kReaderBuffer = 64 * 1024;  // what one read asks for at most

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t maxLength = kMaxLengths[in.byte() % 8];
  const uint8_t limit = in.byte();
  // Reads as a pipe may give them: a few bytes at a time, or whole buffers.
  const std::size_t readLimit = limit < 128 ? 0 : limit < 250 ? limit % 17 + 1 : 4093;
  const uint8_t fault = in.byte();
  const std::string content(in.rest());

  con::FakeFileSystem fs;
  fs.addFile("/kv/LOG.KV", content);
  if (readLimit) fs.limitReads(readLimit);
  std::size_t delivered = content.size();
  if (fault >= 200) {
    const int goodReads = fault - 200;
    fs.failOn(con::FakeFileSystem::Op::Read, EIO, goodReads);
    const std::size_t chunk = readLimit ? readLimit : kReaderBuffer;
    if (static_cast<std::size_t>(goodReads) * chunk < delivered) delivered = goodReads * chunk;
  }

  con::FileHandle file = -1;
  FUZZ_CHECK(fs.openRead("/kv/LOG.KV", &file) == 0);
  con::LineReader reader(fs, file, maxLength);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) {
    FUZZ_CHECK(line.size() <= maxLength);
    lines.push_back(line);
    FUZZ_CHECK(lines.size() <= content.size());  // never more lines than bytes
  }
  // The end stays the end.
  FUZZ_CHECK(!reader.next(line) && line.empty());
  FUZZ_CHECK(fs.close(file) == 0);

  // Text before the read error is read as if the file ended there.
  FUZZ_CHECK(lines == fuzz::referenceLines(content.substr(0, delivered), maxLength));
  const bool faulted = fault >= 200 && delivered < content.size() &&
                       content.substr(0, delivered).find('\x1a') == std::string::npos;
  if (faulted) FUZZ_CHECK(reader.error() == EIO);
  if (fault < 200) FUZZ_CHECK(reader.error() == 0);
  return 0;
}
