// kvlog in a real xterm of 80 by 24 on a virtual X server (Xvfb): xterm honours the request to
// grow when window operations are allowed, so the load screen shows whole, and the window is
// its old size again after the quit. The screen is read back with xterm's own print-screen
// (Esc [ i to a printer command that writes a file), the keys typed through XTEST (xdotool).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "console/testing/support.h"
#include "tests/rig/process.h"
#include "tests/rig/tmux.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kWait = std::chrono::seconds(20);

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool waitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The rows of the terminal named by path, as the kernel holds them for xterm's window.
int rowsOf(const std::string& tty) {
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  winsize size{};
  const int rows = ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_row : -1;
  ::close(fd);
  return rows;
}

// Asks xterm to print its screen (to the printer command, which writes screenFile).
std::string printScreen(const std::string& tty, const fs::path& screenFile) {
  fs::remove(screenFile);
  const int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) return "";
  const ssize_t n = ::write(fd, "\x1b[i", 3);
  ::close(fd);
  if (n != 3) return "";
  std::string screen;
  waitUntil([&] {
    screen = readFile(screenFile);
    return screen.find('\n') != std::string::npos;
  });
  return screen;
}

TEST(Xterm, GrowsForTheScreenAndBackAfterTheQuit) {
  const std::string xvfb = onPath("Xvfb"), xterm = onPath("xterm"), xdotool = onPath("xdotool");
  if (xvfb.empty() || xterm.empty() || xdotool.empty())
    GTEST_SKIP() << "needs Xvfb, xterm and xdotool (tools/install-deps test installs them)";
  con::testing::TempDir dir("xterm");

  rig::Process server(rig::Launch(
      xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}));
  if (!server.waitForOutput("\n")) {
    const rig::Outcome failed = server.finish();
    GTEST_SKIP() << "Xvfb cannot run here: " << failed.err.substr(0, failed.err.find('\n'));
  }
  std::string display = server.outputSoFar();
  display = ":" + display.substr(0, display.find('\n'));

  // The shell in the window: the terminal's name; kvlog without KVDIR, which ends at once, and
  // its exit code; then kvlog on the example log and its exit code.
  const fs::path script = dir.path("in-xterm.sh");
  std::ofstream(script) << "tty > '" << dir.path("tty") << ".tmp' && mv '" << dir.path("tty")
                        << ".tmp' '" << dir.path("tty") << "'\n"
                        << "env -u KVDIR '" << rig::binary("kvlog") << "'\n"
                        << "echo $? > '" << dir.path("rc1") << "'\n"
                        << "read -r _ < '" << dir.path("go") << "'\n"
                        << "KVDIR='" << KV_SOURCE_DIR << "/examples/kv' '" << rig::binary("kvlog")
                        << "'\n"
                        << "echo $? > '" << dir.path("rc") << "'\n"
                        << "read -r _ < '" << dir.path("close") << "'\n";
  ASSERT_EQ(::mkfifo(dir.path("go").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.path("close").c_str(), 0600), 0);
  const fs::path screenFile = dir.path("screen");
  rig::Process window(
      rig::Launch(xterm, {"-xrm", "XTerm*allowWindowOps: true", "-xrm",
                          "XTerm*printerCommand: cat > '" + screenFile.string() + "'", "-xrm",
                          "XTerm*printAttributes: 0", "-geometry", "80x24", "-e", "/bin/sh",
                          script.string()})
          .with("DISPLAY", display));
  ASSERT_TRUE(waitUntil([&] { return fs::exists(dir.path("tty")); })) << "xterm did not start";
  std::string tty = readFile(dir.path("tty"));
  tty = tty.substr(0, tty.find('\n'));

  // An end at start-up leaves the window as it was: once xterm has printed its screen it has
  // taken every byte before, and the window is 24 rows.
  ASSERT_TRUE(waitUntil([&] { return fs::exists(dir.path("rc1")); })) << "kvlog did not end";
  EXPECT_EQ(readFile(dir.path("rc1")), "1\n");
  const std::string ended = printScreen(tty, screenFile);
  EXPECT_NE(ended.find("No path to the KVDIR is assigned."), std::string::npos) << ended;
  EXPECT_EQ(rowsOf(tty), 24);
  std::ofstream(dir.path("go")) << "\n";

  // The request arrives as the load screen is first drawn: 25 rows, the screen whole.
  EXPECT_TRUE(waitUntil([&] { return rowsOf(tty) == 25; })) << "rows: " << rowsOf(tty);
  std::string screen;
  EXPECT_TRUE(waitUntil([&] {
    screen = printScreen(tty, screenFile);
    return screen.find("Any key......") != std::string::npos;
  })) << screen;
  EXPECT_TRUE(screen.starts_with("          One moment please")) << screen;
  EXPECT_EQ(screen.find("Please make"), std::string::npos) << screen;

  // XTEST keys go to the window with the input focus (there is no window manager).
  const rig::Outcome focus = rig::run(
      rig::Launch(xdotool, {"search", "--sync", "--class", "xterm", "windowfocus", "--sync"})
          .with("DISPLAY", display),
      "");
  EXPECT_EQ(focus.exitCode, 0) << focus.err;
  rig::run(rig::Launch(xdotool, {"type", "--delay", "60", " 0y"}).with("DISPLAY", display), "");
  EXPECT_TRUE(waitUntil([&] { return fs::exists(dir.path("rc")); })) << "kvlog did not quit";
  EXPECT_EQ(readFile(dir.path("rc")), "0\n");
  EXPECT_TRUE(waitUntil([&] { return rowsOf(tty) == 24; })) << "rows: " << rowsOf(tty);

  std::ofstream(dir.path("close")) << "\n";
  window.finish();
  server.signal(SIGTERM);
  server.finish();
}

}  // namespace
