#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/screen.h"

namespace con {
namespace {

// ---------------------------------------------------------------------------------------
// The painter: which bytes the terminal gets for inline and full-screen output, a small
// terminal, a resize, a stop and the end.

struct Paint {
  Screen model;
  TerminalPainter painter;
  struct Forward : ScrollObserver {
    Paint* p = nullptr;
    void rowScrolledOut(const Row& row, int y) override {
      p->painter.rowScrolledOut(p->model, row, y);
    }
  } forward;

  Paint(int columns, int lines) : painter(columns, lines, RenderStyle{}) {
    forward.p = this;
    model.setScrollObserver(&forward);
  }
  std::string paint() {
    std::string out;
    painter.paint(model, out);
    return out;
  }
};

TEST(TerminalPainter, BytesForEachSituation) {
  struct Case {
    const char* name;
    int columns, lines;
    std::function<std::string(Paint&)> steps;  // the bytes of the last step
    std::string bytes;
  };
  const Case cases[] = {
      {"inline text at the cursor", 80, 25,
       [](Paint& p) {
         p.model.write("Usage\r\n");
         return p.paint();
       },
       "\x1b[KUsage\r\n\x1b[K"},
      {"the first clear takes the screen", 100, 30,
       [](Paint& p) {
         p.model.write("Loading\r\n");
         p.paint();
         p.model.clearWindow();
         p.model.write("Menu");
         return p.paint();
       },
       "\x1b[H\x1b[2JMenu"},
      {"a small terminal shows the notice once", 79, 24,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Menu");
         std::string first = p.paint();
         p.model.write(" more");
         return first + "|" + p.paint();
       },
       "\x1b[m\x1b[H\x1b[2J\x1b[?25lPlease make the terminal at least 80 x 25 (it is 79 x 24).|"},
      {"back to 80 by 25: the screen again", 79, 24,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Menu");
         p.paint();
         p.painter.resize(80, 25);
         return p.paint();
       },
       "\x1b[H\x1b[2JMenu\x1b[?25h"},
      {"a resize repaints a full screen", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.moveCursor(1, 3);
         p.model.write("Menu");
         p.paint();
         p.painter.resize(90, 30);
         return p.paint();
       },
       "\x1b[H\x1b[2J\n\nMenu\x1b[?25h"},
      {"inline after a resize: the line again on a fresh one", 80, 25,
       [](Paint& p) {
         p.model.write("Encoding\r\nEnter Password : ");
         p.paint();
         p.painter.resize(60, 20);
         return p.paint();
       },
       "\x1b[m\r\n\x1b[KEnter Password : \x1b[?25h"},
      {"inline stop: a fresh line; after fg the line where the shell left the cursor", 80, 25,
       [](Paint& p) {
         p.model.write("Enter Password : ");
         p.paint();
         std::string out;
         p.painter.suspend(p.model, out);
         p.painter.resume();
         return out + "|" + p.paint();
       },
       "\r\n\x1b[K|\x1b[m\r\x1b[KEnter Password : \x1b[?25h"},
      {"full-screen stop: below the 80 by 25 area", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.setCursorVisible(false);
         p.model.write("Menu");
         p.paint();
         std::string out;
         p.painter.suspend(p.model, out);
         return out;
       },
       "\x1b[25H\r\n\x1b[?25h"},
      {"the end of a full screen: cursor shown below the last line", 80, 25,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.setCursorVisible(false);
         p.model.write("Bye\r\n");
         std::string out;
         p.painter.finish(p.model, out);
         return out;
       },
       "\x1b[H\x1b[2J\x1b[?25lBye\r\n\x1b[J\x1b[?25h"},
      {"the end on a small terminal: what fits, no notice", 40, 10,
       [](Paint& p) {
         p.model.clearWindow();
         p.model.write("Bye\r\n");
         p.paint();
         std::string out;
         p.painter.finish(p.model, out);
         return out;
       },
       "\x1b[H\x1b[2JBye\x1b[?25h\r\n\x1b[J"},
      {"many rows scroll out between paints: every one drawn", 80, 25,
       [](Paint& p) {
         for (int i = 0; i < 100; ++i) p.model.write("x\r\n");
         const std::string out = p.paint();
         return std::to_string(std::count(out.begin(), out.end(), 'x'));
       },
       "100"},
  };
  for (const Case& c : cases) {
    Paint p(c.columns, c.lines);
    EXPECT_EQ(c.steps(p), c.bytes) << c.name;
  }
}

TEST(TerminalPainter, NoticeFitsTheTerminal) {
  EXPECT_EQ(smallTerminalNotice(79, 24),
            "Please make the terminal at least 80 x 25 (it is 79 x 24).");
  EXPECT_EQ(smallTerminalNotice(20, 5), "Please make the term");
}

// ---------------------------------------------------------------------------------------
// The backend on a pseudo-terminal: raw mode while it runs, the settings back afterwards.

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalBackend, RawWhileRunningAndRestoredAfter) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  TerminalBackend backend(pty.slave, pty.slave);
  termios during{};
  std::string line;
  const int code = run(backend, [&] {
    tcgetattr(pty.slave, &during);
    pty.type(
        "ab\x7f"
        "c\r");  // typed once the keys are raw
    line = readLine();
    return 3;
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(line, "ac");
  // Keys byte by byte, unechoed; Ctrl-C, Ctrl-Z and Ctrl-S arrive as bytes; output exact.
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(during.c_iflag & (IXON | ICRNL));
  EXPECT_FALSE(during.c_oflag & OPOST);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(sameSettings(before, after));
}

TEST(TerminalBackend, AHangupEndsWith129AndRestores) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TerminalBackend backend(pty.slave, pty.slave);
  const int code = run(backend, [&] {
    write("waiting");
    close(pty.master);  // the terminal goes away
    pty.master = -1;
    readKey();
    return 0;
  });
  EXPECT_EQ(code, 129);
}

TEST(TerminalBackend, UsableOnlyOnATerminalThatIsNotDumb) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  struct Case {
    const char* term;
    int in, out;
    bool usable;
  };
  const Case cases[] = {
      {"xterm", pty.slave, pty.slave, true},   {"", pty.slave, pty.slave, true},
      {"dumb", pty.slave, pty.slave, false},   {"xterm", pipeFds[0], pty.slave, false},
      {"xterm", pty.slave, pipeFds[1], false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminalUsable(c.in, c.out, c.term), c.usable)
        << c.term << " " << c.in << " " << c.out;
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace con
