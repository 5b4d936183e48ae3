// kvlog in a terminal smaller than its screen: the request to grow and its undo, written to a
// pseudo-terminal that grows only when the test says so, and the keys held while the notice
// stands in for the screen (in tmux, which cannot grow, and on the pseudo-terminal).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/testing/support.h"
#include "tests/rig/pty.h"
#include "tests/rig/tmux.h"

namespace {

const std::string kNotice80x24 = "Please make the terminal at least 80 x 25 (it is 80 x 24).";
const std::string kLoadScreenEnd = "Any key......";

std::string exampleDir() {
  return std::string(KV_SOURCE_DIR) + "/examples/kv";
}

std::string request(int columns, int rows) {
  return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

struct GrowCase {
  const char* name;
  rig::Size start;
  std::vector<rig::Size> resizes;  // in turn, each once the program has shown its answer
  int signal;                      // 0: quit with " 0y"
  bool undo;                       // the request's undo is written at the end
};

TEST(SmallTerminal, AskedToGrowAndBackOnlyIfItGrewAsAsked) {
  const GrowCase cases[] = {
      {"large enough: neither", {80, 25}, {}, 0, false},
      {"grown as asked: undone", {80, 24}, {{80, 25}}, 0, true},
      {"grown, then resized by the user: kept", {80, 24}, {{80, 25}, {100, 30}}, 0, false},
      {"answered with another size: kept", {80, 24}, {{90, 30}}, 0, false},
      {"narrow and tall: only the width asked", {60, 30}, {{80, 30}}, 0, true},
      {"grown, then SIGTERM: undone", {80, 24}, {{80, 25}}, SIGTERM, true},
      {"grown, then a crash: the emergency path undoes", {80, 24}, {{80, 25}}, SIGSEGV, true},
      {"never answered, SIGTERM: kept", {80, 24}, {}, SIGTERM, false},
  };
  for (const GrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    rig::PtyProcess p(rig::Launch(rig::binary("kvlog")).with("KVDIR", exampleDir()), c.start);
    ASSERT_TRUE(p.started());
    const bool small = c.start.columns < 80 || c.start.rows < 25;
    const std::string asked = request(std::max(c.start.columns, 80), std::max(c.start.rows, 25));
    if (small) {
      ASSERT_TRUE(p.waitForOutput("Please make the terminal")) << p.output();
      ASSERT_TRUE(p.waitForOutput(asked)) << p.output();
      // Each key typed at the notice rings the bell and does nothing.
      for (const char* key : {" ", "0", "y"}) {
        const std::size_t mark = p.output().size();
        ASSERT_TRUE(p.type(key)) << strerror(errno);
        EXPECT_TRUE(p.waitForOutput("\a", mark)) << key << testing::PrintToString(p.output());
      }
      EXPECT_TRUE(p.running());
    } else {
      ASSERT_TRUE(p.waitForOutput(kLoadScreenEnd)) << p.output();
    }
    for (const rig::Size& size : c.resizes) {
      const std::size_t mark = p.output().size();
      p.resize(size);
      ASSERT_TRUE(p.waitForOutput(kLoadScreenEnd, mark)) << p.output().substr(mark);
    }
    const std::size_t mark = p.output().size();
    if (c.signal) {
      kill(p.pid(), c.signal);
      EXPECT_EQ(p.exitCode(), 128 + c.signal);
    } else {
      p.type(" 0y");
      EXPECT_EQ(p.exitCode(), 0);
    }
    const std::string end = p.output().substr(mark);
    EXPECT_EQ(end.find(request(c.start.columns, c.start.rows)) != std::string::npos, c.undo) << end;
    if (!small) {
      EXPECT_EQ(p.output().find("\x1b[8;"), std::string::npos);
    }
  }
}

// TERM=dumb is no terminal to draw on: plain text, no request, no notice, keys act.
TEST(SmallTerminal, ADumbTerminalIsNotAsked) {
  rig::PtyProcess p(
      rig::Launch(rig::binary("kvlog")).with("KVDIR", exampleDir()).with("TERM", "dumb"), {80, 24});
  ASSERT_TRUE(p.waitForOutput(kLoadScreenEnd)) << p.output();
  p.type(" 0y");
  EXPECT_EQ(p.exitCode(), 0) << p.output();
  EXPECT_EQ(p.output().find("\x1b[8;"), std::string::npos);
  EXPECT_EQ(p.output().find("Please make"), std::string::npos);
}

TEST(SmallTerminal, CtrlCAtTheNoticeStillEnds) {
  rig::PtyProcess p(rig::Launch(rig::binary("kvlog")).with("KVDIR", exampleDir()), {80, 24});
  ASSERT_TRUE(p.waitForOutput(kNotice80x24)) << p.output();
  p.type("\x03");
  EXPECT_EQ(p.exitCode(), 255);
}

// tmux cannot grow: the notice stays until the window is made larger, and keys wait for it.
TEST(SmallTerminal, InTmuxTheNoticeHoldsKeysUntilTheWindowIsLarger) {
  rig::Tmux t;
  ASSERT_TRUE(
      t.start(rig::Program(rig::binary("kvlog")).with("KVDIR", exampleDir()).sized(80, 24)));
  ASSERT_TRUE(t.waitFor(kNotice80x24));
  t.type(" 0y");
  // Nothing acts: the program still shows the notice, long after the keys arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(t.exited());
  EXPECT_TRUE(t.screen().contains(kNotice80x24)) << t.screen().dump();
  t.resize({80, 25});
  ASSERT_TRUE(t.waitFor(kLoadScreenEnd));
  EXPECT_TRUE(t.screen().contains("One moment please")) << t.screen().dump();
  EXPECT_FALSE(t.screen().contains("Please make")) << t.screen().dump();
  t.type(" 0y");
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
}

// Tinlock draws lines, not the screen: a small terminal neither holds its pass nor is asked to
// grow.
TEST(SmallTerminal, TinlockIsNotHeld) {
  con::testing::TempDir dir("small-terminal");
  rig::PtyProcess p(
      rig::Launch(rig::binary("tinlock"), {"C", exampleDir() + "/LOG.KV", dir.path("out")}),
      {80, 24});
  ASSERT_TRUE(p.waitForOutput("password"));
  p.type("secret\r");
  EXPECT_EQ(p.exitCode(), 0) << p.output();
  EXPECT_EQ(p.output().find("Please make"), std::string::npos);
  EXPECT_EQ(p.output().find("\x1b[8;"), std::string::npos);
}

}  // namespace
