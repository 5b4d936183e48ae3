// The console on real pipes: condemo's scenes with bytes in and text out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "tests/rig/process.h"
#include "tests/rig/tmux.h"

namespace {

using rig::Outcome;

// A running condemo with a pipe on each standard stream.
class Child {
 public:
  // outputFile: standard output goes there instead of to a pipe ("-": it is not open at
  // all); closeOutput: the pipe's reading end is closed at once.
  explicit Child(const std::string& scene, bool closeOutput = false,
                 const char* outputFile = nullptr)
      : process_(launch(scene, closeOutput, outputFile)) {}

  // A failed send is recorded against the test but does not stop it, so the comparisons that
  // follow still run and show what the child printed.
  void send(const std::string& bytes) { EXPECT_TRUE(process_.send(bytes)); }
  // Closing the pipe is how a script ends: a scene that still wants a key then prints ^C and exits
  // with 255, while one that has already finished is unaffected.
  void endInput() { process_.closeInput(); }
  void signal(int number) { process_.signal(number); }

  // Waits until the output holds `text` (or the child ends).
  void waitFor(const std::string& text) { process_.waitForOutput(text); }

  // Reads everything until the child ends, and its exit code; an end by a signal is told
  // apart from any exit code the program could choose.
  Outcome finish() {
    // Exit codes stop at 255, so adding 1000 cannot collide with one: a child killed by SIGTERM
    // (15) gives 1015, while one that catches it and exits by itself gives 143.
    Outcome got = process_.finish();
    if (got.signal != 0) got.exitCode = 1000 + got.signal;
    return got;
  }

 private:
  // Static because the constructor calls it to initialise process_, before the object is complete.
  static rig::Launch launch(const std::string& scene, bool closeOutput, const char* outputFile) {
    rig::Launch l(rig::binary("condemo"), {scene});
    if (outputFile) l.outputTo(outputFile);
    return l.closingOutput(closeOutput);
  }

  rig::Process process_;
};

// The input pipe is closed before the output is collected, so a scene that asks for more keys than
// `input` holds meets the end of input instead of waiting forever.
Outcome runScene(const std::string& scene, const std::string& input) {
  Child child(scene);
  child.send(input);
  child.endInput();
  return child.finish();
}

// Fills a snapshot up to the screen's 25 rows: the two menu lines are followed by 23 blank ones.
std::string blankLines(int count) {
  return std::string(static_cast<std::size_t>(count), '\n');
}

// `name` only labels a failure; `scene` is what condemo is given.
struct SceneCase {
  const char* name;
  const char* scene;
  std::string input;
  std::string output;
  int exitCode;
};

TEST(PipedConsoleTest, ScenesByteForByte) {
  std::string items;
  for (int i = 1; i <= 30; ++i)
    items += "item " + std::string(i < 10 ? "  " : " ") + std::to_string(i) + "\n";
  // Items 9 to 30 are the 22 rows left in the window; with the two menu lines and "Space." they
  // fill 25 rows.
  std::string lastItems;
  for (int i = 9; i <= 30; ++i)
    lastItems += "item " + std::string(i < 10 ? "  " : " ") + std::to_string(i) + "\n";
  const std::string menu = "Menu: 1 list, q quit\n-------------\n";
  // Some inputs are split into two literals because a \x escape takes every hex digit that
  // follows: "\x1b" joined to "1q" would read 1b1 as one number, and "\x03" joined to "b" would
  // become 0x3b.
  const SceneCase cases[] = {
      {"keys, special keys and Enter from a line end", "keys", "a\x1b[A\r\n\n\x7f\xc3\xa9q",
       "Keys:\nkey 97\nkey 0\nkey 72\nkey 13\nkey 13\nkey 8\nkey 130\nbye\n", 0},
      {"a lone Esc before other bytes", "keys",
       "\x1b"
       "1q",
       "Keys:\nkey 27\nkey 49\nbye\n", 0},
      {"a lone Esc at the end of input", "keys", "\x1b", "Keys:\nkey 27\n^C\n", 255},
      {"end of input at a key wait", "keys", "a\n", "Keys:\nkey 97\nkey 13\n^C\n", 255},
      {"the end of input after a key is no Enter", "keys", "a", "Keys:\nkey 97\n^C\n", 255},
      {"Ctrl-C in the input", "keys",
       "a\x03"
       "b",
       "Keys:\nkey 97\n^C\n", 255},
      {"text before any clear", "text", "",
       [] {
         // These 32 lines are more than a screen holds, yet no form feed is expected: before the
         // first clear, text goes out as plain lines.
         std::string t = "Plain text before any clear.\n";
         for (int i = 1; i <= 30; ++i) t += "row " + std::to_string(i) + "\n";
         return t + "Working 100%\n";
       }(),
       0},
      {"after a clear: snapshots at prompts, window rows as they scroll", "menu", "1 q",
       menu + blankLines(23) + "\f\n" + items.substr(0, 8 * 9) + menu + lastItems + "Space.\n\f\n" +
           menu + blankLines(23) + "\f\n" + menu + blankLines(11) + "Goodbye.\n",
       0},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = runScene(c.scene, c.input);
    EXPECT_EQ(got.out, c.output);
    EXPECT_EQ(got.exitCode, c.exitCode);
    // Even the runs that end with 255 leave standard error empty; their ^C goes to standard
    // output.
    EXPECT_EQ(got.err, "");
  }
}

TEST(PipedConsoleTest, LinesFromAPipe) {
  // In the long line case 126 of the 200 characters are echoed, 78 after the prompt to fill 80
  // columns and 48 on the next row. The brackets show 20, and the rest up to the line end must not
  // leak into the next prompt.
  const SceneCase cases[] = {
      {"lines and an unterminated last line", "lines", "one\r\ntwo\nthree",
       "> one\n[one]\n> two\n[two]\n> three\n[three]\n> ^C\n", 255},
      {"a last line erased before the end", "lines", "one\nab\x7f\x7f", "> one\n[one]\n> ^C\n",
       255},
      {"an empty line ends", "lines", "abc\n\n", "> abc\n[abc]\n>\ndone\n", 0},
      {"editing keys in a pipe", "lines", "abx\by\x7fz\n\n", "> abz\n[abz]\n>\ndone\n", 0},
      {"a long line is cut and the rest skipped", "lines", std::string(200, 'x') + "\nok\n\n",
       "> " + std::string(78, 'x') + "\n" + std::string(48, 'x') + "\n[" + std::string(20, 'x') +
           "]\n> ok\n[ok]\n>\ndone\n",
       0},
      {"a password in UTF-8 gives code page 437 bytes", "password", "p\xc3\xa4ss\n",
       "Password :\n112 132 115 115\n", 0},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = runScene(c.scene, c.input);
    EXPECT_EQ(got.out, c.output);
    EXPECT_EQ(got.exitCode, c.exitCode);
  }
}

TEST(PipedConsoleTest, NoControlByteButLineEndsAndTheBellIsDropped) {
  const Outcome got = runScene("glyphs", "");
  EXPECT_EQ(got.exitCode, 0);
  for (const char ch : got.out) {
    // Where char is signed, the bytes of UTF-8 glyphs are negative and would fail the test for 32
    // and above.
    const auto byte = static_cast<unsigned char>(ch);
    EXPECT_TRUE(byte >= 32 ? byte != 127 : byte == '\n') << int(byte);
  }
  // Seven bytes: one space and two glyphs of three bytes each.
  EXPECT_EQ(got.out.substr(0, 7), " ☺☻");
  EXPECT_NE(got.out.find("\nafter the bell\n"), std::string::npos);
}

TEST(PipedConsoleTest, PipedKeysNeverInterruptOutput) {
  // keyPending answers no for a script, so the rows go on until input has ended... and
  // then still no key is pending; the program is stopped from outside.
  Child child("pending");
  // The input stays open after this key, so the end of input cannot be what stops the rows.
  child.send("k");
  child.waitFor("row 30\n");
  child.signal(SIGINT);
  const Outcome got = child.finish();
  EXPECT_EQ(got.exitCode, 255);
  EXPECT_EQ(got.out.find("key"), std::string::npos);
  EXPECT_EQ(got.out.substr(got.out.size() - 3), "^C\n");
}

TEST(PipedConsoleTest, SignalsEndTheProgram) {
  struct Case {
    int signal;
    int exitCode;
    std::string lastScreen;
  };
  const std::string menu = "Menu: 1 list, q quit\n-------------\n";
  // SIGINT ends like Ctrl-C, with the mark and 255; the others exit with 128 plus their number and
  // print no mark.
  const Case cases[] = {
      {SIGINT, 255, menu + "^C\n"},
      {SIGTERM, 128 + SIGTERM, menu},
      {SIGHUP, 128 + SIGHUP, menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    Child child("menu");
    // The first snapshot shows that the menu waits for a key, input still open.
    child.waitFor("\f\n");
    child.signal(c.signal);
    const Outcome got = child.finish();
    EXPECT_EQ(got.exitCode, c.exitCode);
    // The last screen comes without the blank rows that pad the snapshot before it.
    EXPECT_EQ(got.out, menu + blankLines(23) + "\f\n" + c.lastScreen);
  }
}

TEST(PipedConsoleTest, AStandardStreamNotOpenIsTakenAsEmpty) {
  Child child("text", false, "-");
  const Outcome got = child.finish();
  EXPECT_EQ(got.exitCode, 0);
  EXPECT_EQ(got.err, "");
}

TEST(PipedConsoleTest, FailedOutputEndsWithOneErrorLine) {
  struct Case {
    const char* name;
    bool closeOutput;
    const char* outputFile;
    const char* message;
  };
  // Exit code 1 also shows that the closed pipe was met as a write error: death by SIGPIPE (13)
  // would give 1013. On /dev/full every write fails for lack of space.
  const Case cases[] = {
      {"a closed pipe", true, nullptr, "Broken pipe"},
      {"a full disk", false, "/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child child("flood", c.closeOutput, c.outputFile);
    const Outcome got = child.finish();
    EXPECT_EQ(got.exitCode, 1);
    EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
    EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
  }
}

}  // namespace
