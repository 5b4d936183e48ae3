// kvlog's item search (menu item 7) in a real terminal: the example log paged and scrolling,
// and a key pressed while the rows of a large log scroll.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/rig/tmux.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeading = "   Date    start  end   frequency   call    connected time in/out";
const std::string kPrompt = std::string(15, ' ') + "Any key for next screen. Q to quit.";

std::string exampleLog() {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/examples/kv/LOG.KV", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// kvlog in the rig's directory on the log kv/LOG.KV (a short path, so that the first row
// of the search screen does not wrap), brought to the view question of a call search.
void startSearch(rig::Tmux& t, const std::string& log, const std::string& term) {
  fs::create_directories(t.dir() + "/kv");
  std::ofstream(t.dir() + "/kv/LOG.KV", std::ios::binary) << log;
  ASSERT_TRUE(t.start(rig::Program(rig::binary("kvlog")).with("KVDIR", "kv").in(t.dir())));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  t.type("x");
  ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
  t.type("7");
  ASSERT_TRUE(t.waitFor("[D]ate.")) << t.screen().dump();
  t.type("c");
  ASSERT_TRUE(t.waitFor("From which call do you want more info")) << t.screen().dump();
  t.type(term);
  t.key("Enter");
  ASSERT_TRUE(t.waitFor("View [A]ll or [S]top at end of each screen ?")) << t.screen().dump();
}

// Back at the menu, then the confirmed quit.
void quit(rig::Tmux& t) {
  ASSERT_TRUE(t.waitFor("Make youre choice")) << t.screen().dump();
  t.type("0");
  ASSERT_TRUE(t.waitFor("Are you sure [y/n] ?")) << t.screen().dump();
  t.type("y");
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
}

TEST(KvlogSearch, ExampleLogPaged) {
  rig::Tmux t;
  startSearch(t, exampleLog(), "*");
  t.type("s");
  ASSERT_TRUE(t.waitFor(kPrompt)) << t.screen().dump();
  rig::Capture page = t.screen();
  EXPECT_EQ(page.row(0), "Oke one moment while I am checking the file KV\\LOG.KV for : *");
  EXPECT_EQ(page.row(1), kHeading);
  EXPECT_EQ(page.row(2), "28.11.1991 18:27 18:37 144.675 Mhz SM2RTB    10   minutes   in");
  EXPECT_EQ(page.row(3), "28.11.1991 18:48 20:12 144.650 Mhz PA6JVE    84   minutes   out");
  EXPECT_EQ(page.row(22), "29.11.1991 22:28 23:13 144.650 Mhz OZ3TO-14  45   minutes   out");
  EXPECT_EQ(page.row(23), "");
  EXPECT_EQ(page.row(24), kPrompt);
  // The term black on light grey (the normal colours reversed), the heading bright, the
  // prompt blinking black on grey.
  const rig::Cell& term = page.at(60, 0);
  EXPECT_EQ(term.ch, "*");
  EXPECT_TRUE(term.reverse);
  EXPECT_FALSE(page.at(59, 0).reverse);
  EXPECT_TRUE(page.at(3, 1).bold);
  const rig::Cell& prompt = page.at(15, 24);
  EXPECT_TRUE(prompt.blink);
  EXPECT_TRUE(prompt.reverse);
  EXPECT_FALSE(page.at(2, 2).reverse);

  // The next page starts with the 22nd entry; Q there goes back to the menu.
  t.type("n");
  ASSERT_TRUE(t.waitFor([](const rig::Capture& c) {
    return c.row(2) == "29.11.1991 22:38 23:09 144.650 Mhz DB4GSR-7  31   minutes   in" &&
           c.row(24) == kPrompt;
  })) << t.screen().dump();
  t.type("q");
  quit(t);
}

TEST(KvlogSearch, ExampleLogScrolling) {
  rig::Tmux t;
  startSearch(t, exampleLog(), "pa3kaj");
  t.type("a");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  rig::Capture end = t.screen();
  EXPECT_EQ(end.row(0), "Oke one moment while I am checking the file KV\\LOG.KV for : PA3KAJ");
  EXPECT_EQ(end.row(18), "09.12.1991 18:01 18:58 438.300 Mhz PA3KAJ    57   minutes   out");
  EXPECT_EQ(end.row(20), "Found 17 entries with PA3KAJ. Average connected time 31.1 minutes.");
  EXPECT_EQ(end.row(24), std::string(71, ' ') + "Space.");
  EXPECT_TRUE(end.at(6, 20).bold);  // the count
  t.type(" ");
  quit(t);
}

TEST(KvlogSearch, KeyWhileRowsScroll) {
  // The example's entries many times over: long enough to be still scrolling when a key
  // comes in after the first rows have been seen.
  const std::string example = exampleLog();
  std::size_t entries = 0;
  for (int i = 0; i < 5; ++i) entries = example.find('\n', entries) + 1;
  std::string log = example.substr(0, entries);
  const std::string body = example.substr(entries);
  constexpr int kCopies = 2000;
  for (int i = 0; i < kCopies; ++i) log += body;

  rig::Tmux t;
  startSearch(t, log, "*");
  t.type("a");
  ASSERT_TRUE(t.waitFor(" minutes")) << t.screen().dump();
  t.type("x");
  // The key stops the display, answers the prompt and the rows go on paged.
  ASSERT_TRUE(t.waitFor(kPrompt)) << t.screen().dump();
  rig::Capture stopped = t.screen();
  EXPECT_FALSE(stopped.contains("Found ")) << stopped.dump();
  EXPECT_EQ(stopped.row(1), kHeading);
  for (int y = 2; y <= 22; ++y) EXPECT_NE(stopped.row(y).find(" Mhz "), std::string::npos) << y;

  // "*" scrolls on to the end.
  t.type("*");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  EXPECT_TRUE(t.screen().contains("Found 590000 entries with *. Average connected time 38.7"))
      << t.screen().dump();
  t.type(" ");
  quit(t);
}

}  // namespace
