// kvlog in a terminal (tmux): its error ends, a session on the example log, and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/testing/expect.h"
#include "kvlog/test_fixtures.h"
#include "tests/rig/process.h"
#include "tests/rig/text.h"
#include "tests/rig/tmux.h"

namespace {

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

rig::Program kvlog(const std::vector<std::string>& args = {}) {
  return rig::Program(rig::binary("kvlog"), args);
}

// After every end the terminal is as it was, and its cursor shows.
void expectRestored(rig::Tmux& t) {
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  EXPECT_TRUE(t.screen().cursorVisible) << t.screen().dump();
}

TEST(KvlogTerminal, NoKvdir) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(kvlog().without("KVDIR")));
  ASSERT_TRUE(t.waitFor("No path to the KVDIR is assigned.")) << t.screen().dump();
  EXPECT_EQ(t.exitCode(), 1);
  expectRestored(t);
}

TEST(KvlogTerminal, NoLog) {
  rig::Tmux t;
  // The rig's own directory holds no LOG.KV.
  ASSERT_TRUE(t.start(kvlog().with("KVDIR", t.dir())));
  ASSERT_TRUE(t.waitFor("Unable to find or open LOG.KV !")) << t.screen().dump();
  EXPECT_EQ(t.exitCode(), 1);
  expectRestored(t);
}

TEST(KvlogTerminal, ExampleLogToTheMenuAndQuit) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(kvlog({"pa3kaj"}).in(KV_SOURCE_DIR).with("KVDIR", "examples/kv")));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  rig::Capture load = t.screen();
  EXPECT_EQ(load.row(0), spaces(10) + "One moment please.......reading your logfile and counting.");
  EXPECT_EQ(load.row(2), spaces(19) + "Filesize EXAMPLES/KV\\LOG.KV = 18 Kb");
  EXPECT_EQ(load.row(4), "Checking following callsigns : PA3KAJ");
  std::string marks;
  for (int i = 0; i < 10; ++i) marks += "\u2666";  // 300 lines, a mark every 30
  EXPECT_EQ(load.row(6), marks);
  EXPECT_FALSE(load.at(27, 2).bold);
  EXPECT_TRUE(load.at(28, 2).bold) << "the path is bright";
  EXPECT_FALSE(load.cursorVisible);

  t.type(" ");
  ASSERT_TRUE(t.waitFor("Make youre choice...........")) << t.screen().dump();
  rig::Capture menu = t.screen();
  EXPECT_EQ(menu.row(0),
            spaces(7) + "Options......" + spaces(29) + "File is now EXAMPLES/KV\\LOG.KV");
  EXPECT_EQ(menu.row(9), "0 = Quit.");

  t.type("0");
  ASSERT_TRUE(t.waitFor("Are you sure [y/n] ?")) << t.screen().dump();
  t.type("y");
  EXPECT_EQ(t.exitCode(), 0);
  ASSERT_TRUE(t.waitFor("KVlog (C) 1992 KVcrew.")) << t.screen().dump();
  expectRestored(t);
}

// A directory and a call named in UTF-8 show in the PC's letters: ö is code 148, Ö 153.
TEST(KvlogTerminal, Utf8KvdirAndSearchCall) {
  rig::Tmux t;
  std::filesystem::create_directory(t.dir() + "/Köln");
  std::ofstream log(t.dir() + "/Köln/log.kv", std::ios::binary);
  log << kvlog::fixtures::pcLetterCallsLog();
  log.close();
  ASSERT_TRUE(t.start(kvlog({"dl1öab"}).with("KVDIR", "Köln")));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  const rig::Capture load = t.screen();
  EXPECT_EQ(load.row(2), spaces(23) + "Filesize KÖLN\\LOG.KV = 0 Kb");
  EXPECT_EQ(load.row(4), "Checking following callsigns : DL1ÖAB");

  t.type(" ");
  ASSERT_TRUE(t.waitFor("File is now KÖLN\\LOG.KV")) << t.screen().dump();
  t.type("1");
  ASSERT_TRUE(t.waitFor("Space.")) << t.screen().dump();
  const rig::Capture listing = t.screen();
  EXPECT_EQ(listing.row(0), "  DL1ÖAB 2");
  EXPECT_EQ(listing.row(1), "  DL1öAB 1");
  for (int x = 2; x <= 9; ++x) {
    EXPECT_TRUE(listing.at(x, 0).reverse) << "column " << x + 1;
    EXPECT_FALSE(listing.at(x, 1).reverse) << "column " << x + 1;
  }
}

TEST(KvlogTerminal, CtrlCAtTheMenu) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(kvlog().in(KV_SOURCE_DIR).with("KVDIR", "examples/kv")));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  t.type(" ");
  ASSERT_TRUE(t.waitFor("Make youre choice...........")) << t.screen().dump();
  t.key("C-c");
  EXPECT_EQ(t.exitCode(), 255);
  expectRestored(t);
}

// The end of piped input answers no prompt: on a log of 200 calls, two pages of the call
// listing, a script that ends without a line end stops at the first page's prompt. A name typed
// at a line input is still taken.
TEST(KvlogPiped, TheEndOfInputIsNoKey) {
  con::testing::TempDir dir("kvlog-piped");
  std::string log = kvlog::fixtures::heading();
  for (int i = 0; i < 200; ++i) {
    const std::string number = std::to_string(1000 + i);
    log += kvlog::fixtures::entryLine("12/31/91", "144.650", '<', "C" + number) + "\r\n";
  }
  dir.put("LOG.KV", log);
  const std::string shown = rig::shownPath(dir.path("LOG.KV"));
  struct Case {
    std::string keys;
    std::string end;  // the output's last line
    std::vector<std::string> shown, notShown;
  };
  const Case cases[] = {
      {" 1", spaces(24) + "Press any key for next screen.^C", {"C1167  1"}, {"C1168", "Space."}},
      {" 1\r", spaces(71) + "Space.^C", {"C1199  1"}, {}},
      {" 6" + dir.path("LOG.KV"), "^C", {"Filesize " + shown + " = "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const rig::Outcome run =
        rig::run(rig::Launch(rig::binary("kvlog")).with("KVDIR", dir.dir().string()), c.keys);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(rig::lastLine(run.out), c.end);
    for (const std::string& text : c.shown)
      EXPECT_NE(run.out.find(text), std::string::npos) << text;
    for (const std::string& text : c.notShown)
      EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
