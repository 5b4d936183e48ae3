/*
 * Forks a program onto the far end of a new pseudo-terminal and keeps the near end, master_, for
 * typing, resizing and reading. Output reaches out_ only through pump(), which the waiting methods
 * call in a loop, so a test sees new output only after one of those calls. status_ stays -1 until
 * the child has been reaped; exitCode() decodes it, and the destructor uses it to tell whether a
 * child is left to kill.
 */
#include "tests/rig/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace rig {
namespace {

constexpr auto kWait = std::chrono::seconds(10);

winsize windowOf(Size size) {
  winsize w{};
  w.ws_col = static_cast<unsigned short>(size.columns);
  w.ws_row = static_cast<unsigned short>(size.rows);
  return w;
}

}  // namespace

PtyProcess::PtyProcess(const Launch& launch, Size size) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A failure here leaves pid_ at -1, so started() is false; the destructor still closes a master
  // that did open.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const std::string slaveName = ptsname(master_);
  const winsize window = windowOf(size);
  ::ioctl(master_, TIOCSWINSZ, &window);
  Launch withTerm = launch;
  if (!withTerm.env.count("TERM")) withTerm.env["TERM"] = "xterm";
  // Built before fork() because building them allocates, which the child must not do before exec.
  // The pointer vectors point into these strings, so both string vectors must stay unchanged until
  // execve().
  std::vector<std::string> envWords = environmentFor(withTerm);
  std::vector<std::string> argWords = {launch.program};
  argWords.insert(argWords.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> env, args;
  for (std::string& w : envWords) env.push_back(w.data());
  env.push_back(nullptr);
  for (std::string& w : argWords) args.push_back(w.data());
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    // Opened after setsid(), since only a session leader without a terminal can take this one as
    // its controlling terminal.
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) _exit(127);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
}

PtyProcess::~PtyProcess() {
  // Once reaped, the child's pid may belong to another process, so only an unreaped child is
  // signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyProcess::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void PtyProcess::resize(Size size) {
  const winsize window = windowOf(size);
  ::ioctl(master_, TIOCSWINSZ, &window);
}

void PtyProcess::pump(int timeoutMs) {
  pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    out_.append(buffer, static_cast<std::size_t>(n));
  } else if (timeoutMs > 0) {
    // The terminal has no other end any more (the program has ended): no busy wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  }
}

bool PtyProcess::waitForOutput(std::string_view text, std::size_t from) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  // Each round searches again from the same position, so text split over two reads is still found.
  while (out_.find(text, std::min(from, out_.size())) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump(20);
  }
  return true;
}

bool PtyProcess::running() {
  pump(0);
  if (status_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = status;
  return false;
}

int PtyProcess::exitCode() {
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (running()) {
    // The child is still running at this point; the destructor kills it.
    if (std::chrono::steady_clock::now() > end) return -1;
    pump(20);
  }
  // What it wrote last is still in the terminal.
  for (int i = 0; i < 5; ++i) pump(20);
  // A program ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace rig
