// The console on a real terminal (tmux): screens equal to the headless model, inline output,
// keys, and every way out leaving the terminal as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/rig/tmux.h"

namespace {

const std::string& condemo() {
  static const std::string path = rig::binary("condemo");
  return path;
}

// The headless model of a scene after the given keys, as condemo --model prints it.
struct Model {
  uint8_t ch[25][80] = {};
  uint8_t attr[25][80] = {};
  int cursorX = 0, cursorY = 0;
  bool cursorVisible = true;
};

Model modelOf(const std::string& scene, const std::string& keys) {
  char path[] = "/tmp/kvkeys.XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) {
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) keys.size();
    close(fd);
  }
  const std::string command = condemo() + " --model " + scene + " < " + path;
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  if (out) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    pclose(out);
  }
  unlink(path);
  Model m;
  std::istringstream in(text);
  std::string line;
  for (int y = 0; y < 25 && std::getline(in, line); ++y)
    for (int x = 0; x < 80 && line.size() >= static_cast<std::size_t>(x * 4 + 4); ++x) {
      m.ch[y][x] = static_cast<uint8_t>(std::stoi(line.substr(x * 4, 2), nullptr, 16));
      m.attr[y][x] = static_cast<uint8_t>(std::stoi(line.substr(x * 4 + 2, 2), nullptr, 16));
    }
  std::string word;
  int visible = 1;
  in >> word >> m.cursorX >> m.cursorY >> visible;
  m.cursorVisible = visible != 0;
  return m;
}

struct Style {
  bool utf8 = true;
  bool color = true;
};

// How a PC cell must look in tmux: the normal attribute in the default colours, bright on
// them as bold, black on light grey as reverse, blink as blink, the rest in ANSI colours.
rig::Cell expectedCell(uint8_t ch, uint8_t attr, Style style) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  rig::Cell c;
  c.ch = style.utf8 ? std::string(con::cp437ToUtf8(ch)) : std::string(1, con::cp437ToAscii(ch));
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  const bool bright = attr & 8;
  c.blink = attr & 0x80;
  if (!style.color) {
    c.bold = bright;
    c.reverse = bg != 0;
  } else if (fg == 7 && bg == 0) {
    c.bold = bright;
  } else if (fg == 0 && bg == 7) {
    c.reverse = true;
    c.bold = bright;
  } else {
    c.fg = kAnsi[fg] + (bright ? 8 : 0);
    c.bg = kAnsi[bg];
  }
  return c;
}

std::string describe(const rig::Cell& c) {
  std::ostringstream s;
  s << "'" << c.ch << "'" << (c.bold ? " bold" : "") << (c.reverse ? " reverse" : "")
    << (c.blink ? " blink" : "") << " fg " << c.fg << " bg " << c.bg;
  return s.str();
}

// Where the capture differs from the model (model row y shown on pane row y + rowOffset),
// or "" when it does not. Pane cells outside the model's rows and columns must be blank.
std::string differences(const rig::Capture& cap, const Model& m, Style style, int rowOffset = 0,
                        int modelRows = 25, bool checkCursor = true) {
  std::ostringstream s;
  int count = 0;
  for (int y = 0; y < cap.size.rows && count < 5; ++y)
    for (int x = 0; x < cap.size.columns && count < 5; ++x) {
      const int my = y - rowOffset;
      const rig::Cell want = (x < 80 && my >= 0 && my < modelRows)
                                 ? expectedCell(m.ch[my][x], m.attr[my][x], style)
                                 : rig::Cell{};
      if (!(cap.at(x, y) == want)) {
        s << "cell " << x << "," << y << ": " << describe(cap.at(x, y)) << ", want "
          << describe(want) << "\n";
        ++count;
      }
    }
  if (checkCursor && count == 0) {
    if (cap.cursorVisible != m.cursorVisible) s << "cursor visible " << cap.cursorVisible << "\n";
    if (m.cursorVisible && (cap.cursorX != m.cursorX || cap.cursorY != m.cursorY + rowOffset))
      s << "cursor at " << cap.cursorX << "," << cap.cursorY << ", want " << m.cursorX << ","
        << m.cursorY + rowOffset << "\n";
  }
  if (!s.str().empty()) s << cap.dump();
  return s.str();
}

// Waits until the pane shows the model; the failure message says how it differs.
::testing::AssertionResult showsModel(rig::Tmux& t, const Model& m, Style style = {}) {
  if (t.waitFor([&](const rig::Capture& c) { return differences(c, m, style).empty(); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences(t.screen(), m, style);
}

// ---------------------------------------------------------------------------------------

TEST(TerminalScreens, EqualTheHeadlessModel) {
  struct Case {
    const char* scene;
    std::string ready;  // shown before the keys are typed
    std::string keys;
    rig::Size size;
    std::map<std::string, std::string> env;
    Style style;
  };
  const Case cases[] = {
      {"box", "Press a key.", "", {80, 25}, {}, {}},
      {"box", "Press a key.", "", {120, 40}, {}, {}},
      {"box", "Press a key.", "", {80, 25}, {{"NO_COLOR", "1"}}, {.color = false}},
      {"codes", "Press a key.", "", {80, 25}, {}, {}},
      {"codes", "Press a key.", "", {120, 40}, {}, {}},
      {"codes", "Press a key.", "", {80, 25}, {{"LANG", "C"}}, {.utf8 = false}},
      {"window", "Press a key.", "", {80, 25}, {}, {}},
      {"window", "Press a key.", "", {120, 40}, {}, {}},
      {"menu", "Menu:", "1", {80, 25}, {}, {}},
      {"menu", "Menu:", "1", {120, 40}, {}, {}},
      {"menu", "Menu:", "1 1", {80, 25}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " keys '" + c.keys + "' at " +
                 std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
    rig::Tmux t;
    rig::Program p(condemo(), {c.scene});
    p.env = c.env;
    p.size = c.size;
    ASSERT_TRUE(t.start(p));
    ASSERT_TRUE(t.waitFor(c.ready));
    t.type(c.keys);
    EXPECT_TRUE(showsModel(t, modelOf(c.scene, c.keys), c.style));
  }
}

TEST(TerminalScreens, DumbTerminalGetsPlainText) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(condemo(), {"box"}).with("TERM", "dumb")));
  ASSERT_TRUE(t.waitFor("Press a key."));
  const rig::Capture cap = t.screen();
  // The reverse-video callsign arrives as text alone: no escape sequence was written.
  ASSERT_TRUE(cap.contains(" DL1ABC "));
  for (const auto& row : cap.cells)
    for (const rig::Cell& cell : row) ASSERT_TRUE(!cell.reverse && !cell.bold && cell.fg < 0);
}

// Inline output writes at the cursor and scrolls like any command: begun at the top row or at
// the bottom row, every line lands where it belongs, the progress figure on its own line.
TEST(TerminalInline, LandsFromTheTopAndTheBottomRow) {
  struct Case {
    const char* scene;
    rig::StartAt startAt;
  };
  const Case cases[] = {
      {"progress", rig::StartAt::Top},
      {"progress", rig::StartAt::Bottom},
      {"text", rig::StartAt::Top},
      {"text", rig::StartAt::Bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.startAt == rig::StartAt::Top ? " top" : " bottom"));
    const Model m = modelOf(c.scene, "");
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(condemo(), {c.scene}).startingAt(c.startAt)));
    ASSERT_EQ(t.exitCode(), 0);
    // The pane shows the model's rows down to its cursor; from the bottom they end there.
    const int rows = m.cursorY + 1;
    const int offset = c.startAt == rig::StartAt::Top ? 0 : 25 - rows;
    EXPECT_EQ(differences(t.screen(), m, {}, offset, rows), "");
    // And nothing was lost on the way: the scrollback holds the lines a pipe would get.
    FILE* piped = popen((condemo() + " " + c.scene + " | cat").c_str(), "r");
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, piped)) > 0;) text.append(buf, n);
    pclose(piped);
    std::vector<std::string> want;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) want.push_back(line);
    std::vector<std::string> got = t.history();
    while (!got.empty() && got.front().empty()) got.erase(got.begin());
    EXPECT_EQ(got, want);
  }
}

// ---------------------------------------------------------------------------------------

TEST(TerminalKeys, EscapeArrowsAndUtf8) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(condemo(), {"keys"})));
  ASSERT_TRUE(t.waitFor("Keys:"));
  struct Step {
    std::string key;  // a tmux key name, or literal text after '='
    std::vector<std::string> rows;
  };
  const Step steps[] = {
      {"Escape", {"key 27"}},       // alone, after its timeout
      {"Up", {"key 0", "key 72"}},  // a key without a character
      {"=é", {"key 130"}},          // UTF-8 to code page 437
      {"F1", {"key 0", "key 59"}},  // a function key
      {"C-s", {"key 19"}},          // no flow control
  };
  std::vector<std::string> screen = {"Keys:"};
  for (const Step& s : steps) {
    if (s.key[0] == '=')
      t.type(s.key.substr(1));
    else
      t.key(s.key);
    screen.insert(screen.end(), s.rows.begin(), s.rows.end());
    ASSERT_TRUE(t.waitFor([&](const rig::Capture& c) { return c.rows() == screen; })) << s.key;
  }
  t.type("q");
  EXPECT_EQ(t.exitCode(), 0);
}

TEST(TerminalKeys, LineEditingAndPassword) {
  {
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(condemo(), {"lines"})));
    ASSERT_TRUE(t.waitFor(">"));
    t.type("hellx");
    t.key("BSpace");
    t.type("o");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("[hello]"));
    t.type("wrong");
    ASSERT_TRUE(t.waitFor("> wrong"));
    t.key("Escape");  // alone: what follows at once would make it an Alt key
    ASSERT_TRUE(t.waitFor([](const rig::Capture& c) { return c.row(2) == ">"; }));
    t.type("grüße");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("[grüße]"));
    t.key("Enter");
    EXPECT_EQ(t.exitCode(), 0);
    EXPECT_EQ(t.screen().rows(),
              (std::vector<std::string>{"> hello", "[hello]", "> grüße", "[grüße]", ">", "done"}));
  }
  {
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(condemo(), {"password"})));
    ASSERT_TRUE(t.waitFor("Password :"));
    t.type("secret");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("115 101 99 114 101 116"));
    // Nothing of what was typed was shown.
    EXPECT_EQ(t.screen().row(0), "Password :");
    EXPECT_EQ(t.exitCode(), 0);
  }
}

// ---------------------------------------------------------------------------------------

// Every way out puts the terminal settings back and shows the cursor (the box hides it).
TEST(TerminalWaysOut, RestoreTheTerminal) {
  struct Case {
    const char* name;
    std::function<void(rig::Tmux&)> action;
    int exitCode;
  };
  const Case cases[] = {
      {"a key", [](rig::Tmux& t) { t.type("x"); }, 0},
      {"Ctrl-C", [](rig::Tmux& t) { t.key("C-c"); }, 255},
      {"SIGINT", [](rig::Tmux& t) { t.signal(SIGINT); }, 255},
      {"SIGTERM", [](rig::Tmux& t) { t.signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](rig::Tmux& t) { t.signal(SIGHUP); }, 128 + SIGHUP},
      {"SIGSEGV", [](rig::Tmux& t) { t.signal(SIGSEGV); }, 128 + SIGSEGV},
      {"SIGQUIT", [](rig::Tmux& t) { t.signal(SIGQUIT); }, 128 + SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(condemo(), {"box"})));
    ASSERT_TRUE(t.waitFor("Press a key."));
    c.action(t);
    EXPECT_EQ(t.exitCode(), c.exitCode);
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
    EXPECT_TRUE(t.screen().cursorVisible);
  }
}

// With standard output redirected the keys still come from the terminal one by one, and
// every way out, a stop and `fg` on the way included, leaves its settings as they were.
TEST(TerminalWaysOut, OutputRedirectedRestoresTheKeyboard) {
  struct Case {
    const char* name;
    std::function<void(rig::Tmux&)> action;
    int exitCode;
    std::string output;
  };
  const Case cases[] = {
      {"keys", [](rig::Tmux& t) { t.type("aq"); }, 0, "Keys:\nkey 97\nbye\n"},
      {"Ctrl-C", [](rig::Tmux& t) { t.key("C-c"); }, 255, "Keys:\n^C\n"},
      {"SIGTERM", [](rig::Tmux& t) { t.signal(SIGTERM); }, 128 + SIGTERM, "Keys:\n"},
      {"SIGSEGV", [](rig::Tmux& t) { t.signal(SIGSEGV); }, 128 + SIGSEGV, ""},
      {"Ctrl-Z and fg",
       [](rig::Tmux& t) {
         t.key("C-z");
         ASSERT_TRUE(t.waitStopped());
         EXPECT_EQ(t.sttyStopped(), t.sttyBefore());
         t.resume();
         ASSERT_TRUE(t.waitKeyboardTaken());
         t.type("aq");
       },
       0, "Keys:\nkey 97\nbye\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::Tmux t;
    const std::string out = t.dir() + "/out.txt";
    ASSERT_TRUE(t.start(rig::Program(condemo(), {"keys"}).stdoutTo(out)));
    ASSERT_TRUE(t.waitKeyboardTaken());
    c.action(t);
    EXPECT_EQ(t.exitCode(), c.exitCode);
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.output);
    // No key was echoed by the terminal.
    EXPECT_FALSE(t.screen().contains("aq"));
  }
}

TEST(TerminalWaysOut, AtExitTheCursorStandsBelowTheLastLine) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(condemo(), {"menu"})));
  ASSERT_TRUE(t.waitFor("Menu:"));
  t.type("1");
  ASSERT_TRUE(t.waitFor("Space."));
  t.type(" q");
  ASSERT_EQ(t.exitCode(), 0);
  const rig::Capture cap = t.screen();
  // "Goodbye." on row 14; what stood below it (the list) is cleared for the shell.
  EXPECT_EQ(cap.rows(), (std::vector<std::string>{"Menu: 1 list, q quit", "-------------", "", "",
                                                  "", "", "", "", "", "", "", "", "", "Goodbye."}));
  EXPECT_EQ(cap.cursorX, 0);
  EXPECT_EQ(cap.cursorY, 14);
}

// Ctrl-Z or a SIGTSTP stops the program with the terminal restored; `fg` brings back raw
// keys and the screen as it was, over what the shell wrote meanwhile.
TEST(TerminalSuspend, StopAndContinueRepaint) {
  struct Case {
    const char* name;
    bool fromKeyboard;
  };
  const Case cases[] = {{"Ctrl-Z", true}, {"SIGTSTP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig::Tmux t;
    ASSERT_TRUE(t.start(rig::Program(condemo(), {"menu"})));
    ASSERT_TRUE(t.waitFor("Menu:"));
    t.type("1");
    const Model list = modelOf("menu", "1");
    ASSERT_TRUE(showsModel(t, list));
    if (c.fromKeyboard)
      t.key("C-z");
    else
      t.signal(SIGTSTP);
    ASSERT_TRUE(t.waitStopped());
    EXPECT_EQ(t.sttyStopped(), t.sttyBefore());
    ASSERT_TRUE(t.waitFor("[1]+  Stopped"));
    EXPECT_TRUE(t.screen().cursorVisible);
    t.resume();
    EXPECT_TRUE(showsModel(t, list));
    t.type(" q");
    EXPECT_EQ(t.exitCode(), 0);
    EXPECT_EQ(t.sttyAfter(), t.sttyBefore());
  }
}

TEST(TerminalSuspend, InlineRewritesItsLineAfterFg) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(condemo(), {"password"})));
  ASSERT_TRUE(t.waitFor("Password :"));
  t.type("ab");
  t.key("C-z");
  ASSERT_TRUE(t.waitStopped());
  t.resume();
  ASSERT_TRUE(t.waitFor([](const rig::Capture& c) {
    const auto rows = c.rows();
    return rows.size() >= 2 && rows.back() == "Password :" && rows[rows.size() - 2] != "";
  }));
  t.type("cd");
  t.key("Enter");
  ASSERT_TRUE(t.waitFor("97 98 99 100"));
  const auto rows = t.screen().rows();
  EXPECT_EQ(rows[rows.size() - 2], "Password :");
  EXPECT_EQ(t.exitCode(), 0);
}

// Below 80 by 25 a notice stands in for the screen, keys still work; at 80 by 25 the screen
// comes back as the model has it.
TEST(TerminalResize, NoticeWhileSmallThenTheScreen) {
  rig::Tmux t;
  ASSERT_TRUE(t.start(rig::Program(condemo(), {"menu"})));
  ASSERT_TRUE(t.waitFor("Menu:"));
  t.resize({79, 24});
  ASSERT_TRUE(t.waitFor("at least 80 x 25 (it is 79 x 24)"));
  t.type("1");  // dropped with a bell: the menu cannot be seen
  t.resize({80, 25});
  EXPECT_TRUE(showsModel(t, modelOf("menu", "")));
  t.type("1");
  EXPECT_TRUE(showsModel(t, modelOf("menu", "1")));
  t.type(" q");
  EXPECT_EQ(t.exitCode(), 0);
}

}  // namespace
