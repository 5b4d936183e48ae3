#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/fake_files.h"

namespace con {
namespace {

// All lines of a file in the fake, reading at most readLimit bytes a call.
std::vector<std::string> readLines(const std::string& data, std::size_t readLimit = 0,
                                   std::size_t maxLength = 255, int* error = nullptr) {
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
  if (error) *error = reader.error();
  fs.close(h);
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string data;
  Lines lines;
};

TEST(LineReader, LineEnds) {
  const std::string long300(300, 'x');
  const std::string long255(255, 'x');
  static const LineCase cases[] = {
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
  // Each case read whole and in pieces, so that every line end meets a buffer boundary.
  for (std::size_t limit : {0, 1, 2, 3, 7, 20}) {
    for (const LineCase& c : cases) {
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
