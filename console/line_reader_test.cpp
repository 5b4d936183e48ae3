#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/fake_files.h"

namespace con {
namespace {

// All lines of a file in the fake, reading at most readLimit bytes a call.
std::vector<std::string> readLines(const std::string& data, std::size_t readLimit = 0,
                                   std::size_t maxLength = 255) {
  FakeFileSystem fs;
  fs.addFile("log", data);
  fs.limitReads(readLimit);
  FileHandle h;
  EXPECT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h, maxLength);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  EXPECT_FALSE(reader.next(line)) << "the end stays the end";
  fs.close(h);
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string data;
  Lines lines;
};

// Each line end form and code 26, with long lines cut.
std::vector<LineCase> lineEndCases() {
  const std::string long300(300, 'x');
  const std::string long255(255, 'x');
  return {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", {"ab", "cd"}},
      {"lone LF", "ab\ncd\n", {"ab", "cd"}},
      {"mixed", "a\r\nb\rc\nd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n\n\r", {"", "", "", ""}},
      {"no line end at all", "abc", {"abc"}},
      {"empty file", "", {}},
      {"code 26 ends the file",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"code 26 after a line end",
       "ab\r\n\x1a"
       "cd\r\n",
       {"ab"}},
      {"code 26 first",
       "\x1a"
       "ab",
       {}},
      {"code 26 after a lone CR", "ab\r\x1a\n", {"ab"}},
      {"other control codes stay", "a\tb\x01\x7f\r\n", {"a\tb\x01\x7f"}},
      {"long line cut, rest skipped", long300 + "\r\nnext\r\n", {long255, "next"}},
      {"long line cut at its CR", long300 + "\rnext", {long255, "next"}},
      {"long line at the end", "a\n" + long300, {"a", long255}},
      {"exactly 255 stays whole", long255 + "\nb", {long255, "b"}},
      {"code 26 in the skipped rest",
       long300 + "\x1a"
                 "b\n",
       {long255}},
  };
}

TEST(LineReader, LineEnds) {
  // Each case read whole and in pieces, so that every line end meets a buffer boundary.
  for (std::size_t limit : {0, 1, 2, 3, 7, 20}) {
    for (const LineCase& c : lineEndCases()) {
      EXPECT_EQ(readLines(c.data, limit), c.lines) << c.name << ", reads of " << limit;
    }
  }
}

// The scan tests sixteen bytes at a time where the processor allows and one at a time
// elsewhere: a line end or a code 26 at every place in and after such a block is found.
TEST(LineReader, LineEndAtEveryPlace) {
  std::string data;
  Lines lines;
  for (std::size_t n = 0; n <= 40; ++n) {
    lines.push_back(std::string(n, static_cast<char>('a' + n % 26)));
    data += lines.back() + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\r" : "\n");
  }
  EXPECT_EQ(readLines(data), lines);
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string line(n, 'x');
    EXPECT_EQ(readLines(line + "\x1a" + "after\n"), n == 0 ? Lines{} : Lines{line}) << n;
  }
}

// Lines of at most 100 characters, each with an LF, that make exactly `size` bytes.
std::string filledTo(std::size_t size, Lines& lines) {
  std::string data;
  while (data.size() < size) {
    const std::size_t n = std::min<std::size_t>(100, size - data.size() - 1);
    lines.push_back(std::string(n, static_cast<char>('d' + lines.size() % 20)));
    data += lines.back() + "\n";
  }
  return data;
}

// The reader looks for line ends 64 bytes at a time within a read of 64 KiB, and takes every
// code up to 26 as a possible one: the ends, code 26 and the other low codes at the edges of
// those blocks and of the reads, with long lines across them.
TEST(LineReader, EndsAtTheEdgesOfBlocksAndReads) {
  const std::size_t read = 64 * 1024;
  const auto a = [](std::size_t n) { return std::string(n, 'a'); };
  const std::string c300(300, 'c'), c255(255, 'c');
  // The first line of each read is found another way: "x" comes first, and the rest stands
  // two bytes on, so that 61 characters end at a block's last byte.
  const std::string x = "x\n";
  std::vector<LineCase> cases = {
      {"CR at a block's last byte, its LF the next block's first",
       x + a(61) + "\r\nz\r\n",
       {"x", a(61), "z"}},
      {"CR LF the last two bytes of a block", x + a(60) + "\r\nz\r\n", {"x", a(60), "z"}},
      {"lone CR at a block's last byte", x + a(61) + "\rz", {"x", a(61), "z"}},
      {"LF at a block's first byte", x + a(62) + "\nz", {"x", a(62), "z"}},
      {"empty lines over a block's edge", x + a(61) + "\n\r\n\r\n", {"x", a(61), "", ""}},
      {"code 26 at a block's first byte", x + a(62) + "\x1a" + "z\r\n", {"x", a(62)}},
      {"code 26 after a CR at a block's edge", x + a(61) + "\r\x1a\n", {"x", a(61)}},
      {"tab, 1 and 25 at a block's edges are text",
       x + a(61) + "\t\x01" + a(62) + "\x19\r\n",
       {"x", a(61) + "\t\x01" + a(62) + "\x19"}},
      {"a long line across blocks, cut, the next one whole",
       x + c300 + "\r\n" + a(61) + "\n",
       {"x", c255, a(61)}},
      {"a long line that ends at a block's last byte",
       x + std::string(317, 'c') + "\r\nz",
       {"x", c255, "z"}},
  };
  // The same at the end of the first read.
  const auto atTheRead = [&](const char* name, std::size_t before, const std::string& tail,
                             const Lines& tailLines) {
    LineCase c{name, "", {}};
    c.data = filledTo(read - before, c.lines) + tail;
    c.lines.insert(c.lines.end(), tailLines.begin(), tailLines.end());
    cases.push_back(c);
  };
  atTheRead("CR the read's last byte, its LF the next read's first", 2, "y\r\nz", {"y", "z"});
  atTheRead("LF the next read's first byte", 1, "y\nz", {"y", "z"});
  atTheRead("a line across the reads", 30, std::string(60, 'm') + "\r\nz",
            {std::string(60, 'm'), "z"});
  atTheRead("a long line across the reads, cut", 100, c300 + "\ry", {c255, "y"});
  atTheRead("code 26 the next read's first byte", 0,
            "\x1a"
            "z\n",
            {});
  for (std::size_t limit :
       {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{65}, std::size_t{4093}}) {
    for (const LineCase& c : cases) {
      EXPECT_EQ(readLines(c.data, limit), c.lines) << c.name << ", reads of " << limit;
    }
  }
  // The views the scan takes are the same lines.
  for (const LineCase& c : cases) {
    FakeFileSystem fs;
    fs.addFile("log", c.data);
    FileHandle h;
    ASSERT_EQ(fs.openRead("log", &h), 0);
    LineReader reader(fs, h);
    Lines lines;
    reader.eachLine([&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    EXPECT_EQ(lines, c.lines) << c.name << ", each line";
    fs.close(h);
  }
}

// A CR LF whose LF ends a block has the next block searched from its first byte, and one whose
// LF starts a block has that bit taken off: every line end form, at every place about a
// block's last bytes, followed by one more line end that could be lost or taken twice.
TEST(LineReader, LineEndsSweptOverABlockEdge) {
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    // The first line of a read goes another way, so the swept line comes second, from offset
    // 2: lengths 58 to 66 put its end from the block's sixty-first byte to the next block's.
    for (std::size_t n = 58; n <= 66; ++n) {
      const std::string line(n, 'a');
      const std::string data = "x\n" + line + end + end + "z" + end;
      const Lines expected = {"x", line, "", "z"};
      for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{63}})
        EXPECT_EQ(readLines(data, limit), expected) << n << " and " << end.size() << "-byte ends";
    }
  }
}

#if defined(__SSE2__)
// The reader takes the SSE2 form here, and the portable one only on the ARM builds: the two
// agree on the cases above, on every byte value at every place of a block and on random
// blocks, rich in low codes.
TEST(LineEndCandidates, PortableFormAgreesWithSse2) {
  std::vector<std::string> inputs;
  for (const LineCase& c : lineEndCases()) inputs.push_back(c.data);
  for (int code = 0; code < 256; ++code) {
    std::string block(64 + 63, 'a');
    for (std::size_t at = 0; at < block.size(); at += 9) block[at] = static_cast<char>(code);
    inputs.push_back(block);
  }
  std::mt19937 random(25);
  for (int i = 0; i < 200; ++i) {
    std::string block(64 + 63, ' ');
    const int top = i % 2 == 0 ? 40 : 256;
    for (char& c : block) c = static_cast<char>(random() % top);
    inputs.push_back(block);
  }
  for (std::string data : inputs) {
    data.resize(data.size() + 64, ' ');
    for (std::size_t at = 0; at + 64 <= data.size(); ++at) {
      ASSERT_EQ(lineends::candidatesPortable(data.data() + at),
                lineends::candidatesSse2(data.data() + at))
          << "at " << at << " of " << data.size();
    }
  }
}
#endif

TEST(LineReader, CrAtTheEndOfTheBufferAndLfAtTheStartOfTheNext) {
  // The reader's buffer is 64 KiB: the CR of line 2 is its last byte, the LF the next one.
  const std::size_t buffer = 64 * 1024;
  std::string first(100, 'a');
  std::string second(buffer - first.size() - 2 - 1, 'b');
  std::string data = first + "\r\n" + second + "\r\nthird\r\n";
  ASSERT_EQ(data[buffer - 1], '\r');
  ASSERT_EQ(data[buffer], '\n');
  EXPECT_EQ(readLines(data, 0, buffer), (Lines{first, second, "third"}));
  // A line over the boundary, with CR line ends only.
  std::string across(buffer + 50, 'c');
  EXPECT_EQ(readLines("x\r" + across + "\ry", 0, 2 * buffer), (Lines{"x", across, "y"}));
}

TEST(LineReader, ManyCrOnlyLinesAreReadInOrder) {
  // CR line ends only, over more than one buffer.
  std::string data;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back(std::to_string(i));
    data += expected.back() + "\r";
  }
  data += "last\n";
  expected.push_back("last");
  EXPECT_EQ(readLines(data), expected);
}

TEST(LineReader, ReadErrorEndsTheFileThere) {
  FakeFileSystem fs;
  fs.addFile("log", "one\r\ntwo\r\nthree\r\nfour\r\n");
  fs.limitReads(8);                             // "one\r\ntwo" then "\r\nthree\r"
  fs.failOn(FakeFileSystem::Op::Read, EIO, 1);  // the second read fails
  FileHandle h;
  ASSERT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h);
  std::string line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(reader.next(line));  // the line cut short by the error still counts
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_FALSE(reader.next(line));  // no read is tried after the error
  EXPECT_EQ(reader.error(), EIO);
}

TEST(LineReader, ReusesTheCallersString) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += "0123456789012345678901234567890123456789\r\n";
  FakeFileSystem fs;
  fs.addFile("log", data);
  FileHandle h;
  ASSERT_EQ(fs.openRead("log", &h), 0);
  LineReader reader(fs, h);
  std::string line;
  line.reserve(255);
  const char* storage = line.data();
  int count = 0;
  while (reader.next(line)) {
    ++count;
    EXPECT_EQ(line.data(), storage);
  }
  EXPECT_EQ(count, 1000);
}

}  // namespace
}  // namespace con
