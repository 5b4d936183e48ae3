// The command line: banner, help, usage and the argument checks, with their exit codes.
#include "tinlock/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/expect.h"
#include "console/testing/fake_files.h"
#include "tinlock/test_fixtures.h"
#include "tinlock/test_runs.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using con::testing::expectScreen;
using con::testing::screenText;
using fixtures::afterBanner;
using fixtures::lastLine;

using fixtures::runTinlock;

// With no arguments the count check fails before any file is looked up, so an empty file system is
// enough.
TEST(Encoder, NoArgumentsShowTheBannerAndUsage) {
  con::FakeFileSystem files;
  const auto result = runTinlock({}, "", &files);
  EXPECT_EQ(result.exitCode, 1);
  expectScreen(result.screen, afterBanner({
                                  "  usage: \"Tinlock C [File1] [File2]\" to Encode file",
                                  "         \"Tinlock D [File1] [File2]\" to Decode file",
                                  "         \"Tinlock /?\" for more info.",
                                  "",
                                  "  File1 = Input File",
                                  "  File2 = Output File",
                              }));
  // The banner takes five rows (rule, two credit lines, rule, blank) and the usage six, rows 5 to
  // 10, so the cursor rests at the start of row 11.
  EXPECT_EQ(result.screen.cursorY(), 11);
  EXPECT_EQ(result.screen.cursorX(), 0);
}

// "/?" as the first argument is tested before the argument count and the files, so the words after
// it are ignored and "in" need not exist.
TEST(Encoder, HelpShowsTheInformationText) {
  con::FakeFileSystem files;
  const auto result = runTinlock({"/?", "C", "in", "out"}, "", &files);
  EXPECT_EQ(result.exitCode, 0);
  expectScreen(result.screen,
               afterBanner({
                   "This program is a quit simple but a good encoder.",
                   "You may use a password of max. 26 characers and still the file won't",
                   "be a bite larger than before you had encodeded it.",
                   "The file will be encoded on a way so that it can only be decoded with use",
                   "of the same password else you'll get a file that's 100% shit...",
                   "NOTICE: - The program will not give an error if the wrong password for",
                   "          decoding is used !!!.",
                   "        - The program can Encode over 2.000.000.000 way's so don't be affraid",
                   "          the code will be cracked !!!.",
               }));
}

TEST(Encoder, BannerIsSixtySixCodePageCharacters) {
  con::FakeFileSystem files;
  const auto result = runTinlock({"/?"}, "", &files);
  // Row 0 is the top rule and row 3 the bottom one, with the two credit lines between them.
  const con::Row& top = result.screen.row(0);
  const con::Row& bottom = result.screen.row(3);
  EXPECT_EQ(top[17].ch, 0xDA);
  EXPECT_EQ(top[65].ch, 0xBF);
  EXPECT_EQ(bottom[17].ch, 0xC0);
  EXPECT_EQ(bottom[65].ch, 0xD9);
  // Columns 18 to 62 hold fifteen groups of two hyphens and a line character, so the line falls on
  // every third column: 20, 23, up to 62. Columns 63 and 64 are the closing hyphens before the
  // corner at 65.
  for (int x = 18; x < 65; ++x) {
    const uint8_t line = (x - 18) % 3 == 2 ? 0xC4 : '-';
    EXPECT_EQ(top[x].ch, line) << x;
    EXPECT_EQ(bottom[x].ch, line) << x;
  }
  EXPECT_EQ(top[66].ch, ' ');
}

TEST(Encoder, EveryEndHasItsTextAndExitCode) {
  const std::string usageEnd = "  File2 = Output File";
  const std::string helpEnd = "          the code will be cracked !!!.";
  const std::string modeError =
      "[Tinderlock Error] Please specify \"C\" for Encoding or \"D\" for Decoding !!!";
  // One run: its arguments, the keys waiting for the password prompt, and the exit code and last
  // screen line it must end with.
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    int exitCode;
    std::string lastLine;
  };
  // The table also fixes the order of the checks: help, argument count, input file, mode letter,
  // same file. With "x" and a missing input both are wrong, and the missing file is what gets
  // reported. Only the first character of the mode counts, in either case, so "code" encodes and
  // "Decode" decodes. "/?" asks for help only as the whole first argument; in second place it is
  // an ordinary file name.
  const Case cases[] = {
      {{}, "", 1, usageEnd},
      {{"C", "in"}, "", 1, usageEnd},
      {{"C", "in", "out", "more"}, "", 1, usageEnd},
      {{"/?"}, "", 0, helpEnd},
      {{"/?", "x"}, "", 0, helpEnd},
      {{"/?", "C", "in", "out"}, "", 0, helpEnd},
      {{"/?x"}, "", 1, usageEnd},
      {{"C", "/?"}, "", 1, usageEnd},
      {{"C", "/?", "out"}, "", 1, "[Tinderlock Error] File not found : /?"},
      {{"x", "missing", "out"}, "", 1, "[Tinderlock Error] File not found : missing"},
      {{"C", "./dir/../Missing.TXT", "out"},
       "",
       1,
       "[Tinderlock Error] File not found : ./dir/../Missing.TXT"},
      {{"x", "in", "out"}, "", 1, modeError},
      {{"/h", "in", "out"}, "", 1, modeError},
      {{"E", "in", "out"}, "", 1, modeError},
      {{"\xE3", "in", "out"}, "", 1, modeError},
      {{"c", "in", "out"}, "pw\r", 0, "Encoding 100%"},
      {{"code", "in", "out"}, "pw\r", 0, "Encoding 100%"},
      {{"C2", "in", "out"}, "pw\r", 0, "Encoding 100%"},
      {{"Decode", "in", "out"}, "pw\r", 0, "Decoding 100%"},
      {{"d", "in", "out"}, "pw\r", 0, "Decoding 100%"},
      {{"C", "in", "in"}, "", 1, "[Tinderlock Error] Input and output are the same file : in"},
      // The arguments are the host's: a name keeps its blanks, and an empty one counts.
      {{"C", "my file.txt", "out"}, "pw\r", 0, "Encoding 100%"},
      {{"C", "my", "file.txt", "out"}, "", 1, usageEnd},
      {{"C", "", "out"}, "", 1, "[Tinderlock Error] File not found :"},
      {{"C", " in", "out"}, "", 1, "[Tinderlock Error] File not found :  in"},
      {{"/? x"}, "", 1, usageEnd},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    // A fresh file system for each case, so an "out" written by one case cannot satisfy the check
    // of the next.
    con::FakeFileSystem files;
    files.addFile("in", "some input");
    files.addFile("my file.txt", "more input");
    const auto result = runTinlock(c.args, c.keys, &files);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(lastLine(result.screen), c.lastLine);
    // Whatever the outcome, the input must be left as it was.
    EXPECT_EQ(files.contents("in"), "some input");
    // The help cases also exit with 0 but write nothing. None of them has exactly three arguments,
    // so the count tells them from the runs that code a file.
    EXPECT_EQ(files.exists("out"), c.exitCode == 0 && c.args.size() == 3);
    // Covers the error ends too: fileExists() opens the input to try it and has to close it again
    // before the run goes on or stops.
    EXPECT_EQ(files.openHandles(), 0);
  }
}

// Names arrive as UTF-8 and are shown in the cells of their characters.
TEST(Encoder, FileNamesShowTheCharactersTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string line;  // the screen row that shows the name
  };
  // "日本" is six bytes but two characters, and shows one question mark for each character. Byte
  // 0xE9 is Θ in code page 437, which is why the Latin-1 name shows that letter. In the last case
  // both paths reach one file, and the message repeats the output name as it was typed, with its
  // "./".
  const Case cases[] = {
      {{"C", "Übung-café.txt", "out"}, "", "[Tinderlock Error] File not found : Übung-café.txt"},
      {{"C", "日本", "out"}, "", "[Tinderlock Error] File not found : ??"},
      // Not UTF-8 (Latin-1 "été"): each byte shows as its own code.
      {{"C", "\xE9t\xE9", "out"}, "", "[Tinderlock Error] File not found : ΘtΘ"},
      {{"C", "naïve", "out"}, "pw\r", "File: naïve    FileSize : 10"},
      {{"C", "naïve", "./naïve"},
       "",
       "[Tinderlock Error] Input and output are the same file : ./naïve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    con::FakeFileSystem files;
    files.addFile("naïve", "some input");
    const auto result = runTinlock(c.args, c.keys, &files);
    const std::vector<std::string> rows = screenText(result.screen);
    std::string shown;
    for (const std::string& row : rows) shown += row + "\n";
    // The whole screen is searched because the "File:" row of a successful run is not its last; on
    // failure the rows are printed.
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.line), rows.end()) << shown;
  }
}

TEST(Encoder, AnUnreadableInputIsNotFound) {
  con::FakeFileSystem files;
  // Mode 0200 lets the owner write but not read. The file's information can still be had, so it is
  // the failed open that makes fileExists() answer no.
  files.addFile("secret", "cannot be read", 0200);
  const auto result = runTinlock({"C", "secret", "out"}, "pw\r", &files);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(lastLine(result.screen), "[Tinderlock Error] File not found : secret");
  // The output must not be created, even empty, when the input is refused.
  EXPECT_FALSE(files.exists("out"));
}

// Where the system gives no file IDs, only the same name counts as the same file.
TEST(Encoder, WithoutFileIdsTheNamesDecide) {
  // "data.bin" named twice has no usable ID, so sameFile() falls back to comparing the names.
  // "other.bin" does not exist yet, so asking for its information fails and it counts as a
  // different file.
  const struct {
    std::string output;
    bool refused;
  } cases[] = {{"data.bin", true}, {"other.bin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    con::FakeFileSystem files;
    // Makes the fake report files without usable IDs, which sameFile() recognises by an inode of
    // 0.
    files.unknownIds = true;
    files.addFile("data.bin", "precious");
    const auto result = runTinlock({"D", "data.bin", c.output}, "pw\r", &files);
    EXPECT_EQ(result.exitCode, c.refused ? 1 : 0);
    // Compares two truth values: the refusal must be the last line when the case is refused and
    // must not be when the pass runs.
    EXPECT_EQ(lastLine(result.screen) ==
                  "[Tinderlock Error] Input and output are the same file : " + c.output,
              c.refused);
    // Only the accepted case names "other.bin", and its pass creates it; a refused run must leave
    // nothing new behind.
    EXPECT_EQ(files.exists("other.bin"), !c.refused);
  }
}

// Hard links are tried on the real file systems (pass_posix_test.cpp, pass_win32_test.cpp).
TEST(Encoder, SameFileIsRefusedBeforeThePassword) {
  struct Case {
    std::string output;
  };
  // Five spellings of the input: the plain name, two detours through directories and two symbolic
  // links. The names differ in all but the first, so comparing names alone would miss the other
  // four.
  const Case cases[] = {{"data.bin"}, {"./data.bin"}, {"sub/../data.bin"}, {"soft"}, {"sub/up"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    con::FakeFileSystem files;
    files.addFile("data.bin", "precious");
    files.addDirectory("sub");
    files.addSymlink("soft", "data.bin");
    // The target is relative to the directory that holds the link, so from "sub" it leads back to
    // the "data.bin" above it.
    files.addSymlink("sub/up", "../data.bin");
    // A password is waiting in the keys, so a run that got past the check would not stop for want
    // of input but go on to code the file onto itself.
    const auto result = runTinlock({"D", "data.bin", c.output}, "never asked\r", &files);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lastLine(result.screen),
              "[Tinderlock Error] Input and output are the same file : " + c.output);
    // Opening the output for writing could empty the input before it is read, so the contents must
    // be unchanged.
    EXPECT_EQ(files.contents("data.bin"), "precious");
    // The password was never asked for.
    for (const std::string& row : screenText(result.screen)) {
      EXPECT_EQ(row.find("Password"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tinlock
