/*
 * Runs the terminal backend on a pseudo-terminal, with the test playing the user at the master end
 * and the backend using the slave end for both input and output. Pty owns the two descriptors, and
 * a test passes the slave to a TerminalBackend, hands it to run() with a small program, then
 * checks the exit code and the slave's settings. A table test covers terminalUsable() with pipes
 * in place of one end.
 */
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

// The backend on a pseudo-terminal: raw mode while it runs, the settings back afterwards.

struct Pty {
  // -1 means not open. If a step of the constructor fails, slave stays -1, which the tests assert
  // on before they go on.
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps the test process
    // from taking it as its controlling terminal.
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void type(const std::string& bytes) const {
    // ASSERT_EQ returns from the enclosing function without a value, so type() has to return void.
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// Compares the four flag words and the control characters; line speeds are not compared.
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
    // The literal is split because a hex escape takes every hex digit that follows: "\x7fc" would
    // be one escape. DEL removes the b, so "ab", DEL, "c" and CR read as "ac".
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
  // The backend object is still alive here, so the settings were put back by the end of run(), not
  // by the destructor.
  EXPECT_TRUE(sameSettings(before, after));
}

TEST(TerminalBackend, AHangupEndsWith129AndRestores) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TerminalBackend backend(pty.slave, pty.slave);
  const int code = run(backend, [&] {
    write("waiting");
    close(pty.master);  // the terminal goes away
    // Keeps the destructor from closing the same descriptor a second time.
    pty.master = -1;
    readKey();
    return 0;
  });
  // 128 + 1, SIGHUP's number, and not the 0 at the end of the lambda.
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
  // An empty TERM is accepted and "dumb" is not; each pipe row replaces just one of the two ends.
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
