// kvlog in a terminal (tmux): its error ends, a session on the example log, and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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
  // A KVDIR in the environment of whoever runs the tests would take the program past this error,
  // so it is removed.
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
  // KVDIR was given as examples/kv; the screen shows it in capitals, joined to the file name by a
  // backslash.
  EXPECT_EQ(load.row(2), spaces(19) + "Filesize EXAMPLES/KV\\LOG.KV = 18 Kb");
  EXPECT_EQ(load.row(4), "Checking following callsigns : PA3KAJ");
  std::string marks;
  for (int i = 0; i < 10; ++i) marks += "\u2666";  // 300 lines, a mark every 30
  EXPECT_EQ(load.row(6), marks);
  // The path starts at column 28, counted from 0: 19 spaces and the 9 characters of "Filesize ".
  // Column 27 is the space before it and must stay normal.
  EXPECT_FALSE(load.at(27, 2).bold);
  EXPECT_TRUE(load.at(28, 2).bold) << "the path is bright";
  // Hidden here, so the visible cursor that expectRestored asks for has to be turned on again by
  // the end.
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
  // Looked for after the exit code, so the closing text must still stand on the terminal once the
  // program has ended.
  ASSERT_TRUE(t.waitFor("KVlog (C) 1992 KVcrew.")) << t.screen().dump();
  expectRestored(t);
}

TEST(KvlogTerminal, CtrlCAtTheMenu) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(kvlog().in(KV_SOURCE_DIR).with("KVDIR", "examples/kv")));
  ASSERT_TRUE(t.waitFor("Any key......")) << t.screen().dump();
  t.type(" ");
  ASSERT_TRUE(t.waitFor("Make youre choice...........")) << t.screen().dump();
  t.key("C-c");
  // A shell reports death by SIGINT as 130 (128 + 2); 255 asks for an exit of the program's own,
  // with the terminal put back.
  EXPECT_EQ(t.exitCode(), 255);
  expectRestored(t);
}

}  // namespace
