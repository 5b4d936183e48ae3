#include "console/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace con::signals {
namespace {

volatile std::sig_atomic_t interruptFlag = 0;
volatile std::sig_atomic_t terminationFlag = 0;
volatile std::sig_atomic_t stopFlag = 0;
volatile std::sig_atomic_t continueFlag = 0;
volatile std::sig_atomic_t resizeFlag = 0;

int wakePipe[2] = {-1, -1};

// Every handler nudges the wake pipe, so that a poll sees the signal even when it came just
// before the poll began.
void wake() {
  if (wakePipe[1] < 0) return;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
  errno = saved;
}

void onInterrupt(int) {
  interruptFlag = 1;
  wake();
}
void onTermination(int signal) {
  terminationFlag = signal;
  wake();
}
void onStop(int) {
  stopFlag = 1;
  wake();
}
void onContinue(int) {
  continueFlag = 1;
  wake();
}
void onResize(int) {
  resizeFlag = 1;
  wake();
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns and the flag is seen
  sigaction(signal, &action, nullptr);
}

void openWakePipe() {
  if (wakePipe[0] >= 0) return;
  if (::pipe(wakePipe) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
    return;
  }
  for (int fd : wakePipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

// The emergency restore's state, filled in outside any handler and read inside one.
volatile std::sig_atomic_t emergencyArmed = 0;
int emergencyTerminalFd = -1;
int emergencyOutputFd = -1;
termios emergencySettings;
char emergencyBytes[64];
std::size_t emergencyLength = 0;

// Signals whose default ends the process while the terminal would stay raw.
static const int kCrashSignals[] = {
    SIGSEGV,  // invalid memory reference
    SIGBUS,   // bus error
    SIGFPE,   // arithmetic fault
    SIGILL,   // illegal instruction
    SIGABRT,  // abort(), a failed assertion, an uncaught exception
    SIGTRAP,  // trap
    SIGSYS,   // bad system call
    SIGQUIT,  // quit from outside (Ctrl-\ itself is an ordinary byte in raw mode)
    SIGXCPU,  // CPU time limit
    SIGXFSZ,  // file size limit
    SIGUSR1,  // user signals, which these programs do not use
    SIGUSR2,
    SIGALRM,  // an alarm nobody set
};
constexpr int kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
struct sigaction previousCrash[kCrashCount];
struct sigaction previousStop, previousContinue, previousResize;
bool terminalInstalled = false;

// The stack the crash handlers run on, so that a stack overflow still restores the terminal.
alignas(16) char alternateStack[64 * 1024];

// The file a crash removes, filled in outside any handler and read inside one.
volatile std::sig_atomic_t removalArmed = 0;
char removalPath[4096];

void removeArmedFile() {
  if (!removalArmed) return;
  removalArmed = 0;
  ::unlink(removalPath);
}

void onCrash(int signal) {
  emergencyRestore();
  removeArmedFile();
  // SA_RESETHAND has put the default back: the signal now does what it would have done.
  ::raise(signal);
}

void atExit() {
  emergencyRestore();
  removeArmedFile();
}

bool crashInstalled = false;

// The crash handlers, for a terminal to restore or a file to remove.
void installCrash() {
  if (crashInstalled) return;
  crashInstalled = true;
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction crash = {};
  sigemptyset(&crash.sa_mask);
  crash.sa_handler = onCrash;
  crash.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], &crash, &previousCrash[i]);
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(atExit) == 0;
}

void uninstallCrash() {
  if (!crashInstalled) return;
  crashInstalled = false;
  for (int i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
}

}  // namespace

void install() {
  openWakePipe();
  handle(SIGINT, onInterrupt);
  handle(SIGTERM, onTermination);
  handle(SIGHUP, onTermination);
  handle(SIGPIPE, SIG_IGN);
}

bool takeInterrupt() {
  if (!interruptFlag) return false;
  interruptFlag = 0;
  return true;
}

int takeTermination() {
  const int signal = terminationFlag;
  terminationFlag = 0;
  return signal;
}

void installTerminal() {
  openWakePipe();
  if (terminalInstalled) return;
  terminalInstalled = true;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onStop;
  sigaction(SIGTSTP, &action, &previousStop);
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, &previousContinue);
  action.sa_handler = onResize;
  sigaction(SIGWINCH, &action, &previousResize);
  installCrash();
}

void uninstallTerminal() {
  if (!terminalInstalled) return;
  terminalInstalled = false;
  sigaction(SIGTSTP, &previousStop, nullptr);
  sigaction(SIGCONT, &previousContinue, nullptr);
  sigaction(SIGWINCH, &previousResize, nullptr);
  if (!removalArmed) uninstallCrash();
}

bool takeStop() {
  if (!stopFlag) return false;
  stopFlag = 0;
  return true;
}

bool takeContinue() {
  if (!continueFlag) return false;
  continueFlag = 0;
  return true;
}

bool takeResize() {
  if (!resizeFlag) return false;
  resizeFlag = 0;
  return true;
}

int wakeFd() {
  return wakePipe[0];
}

void drainWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void stopProcess(bool wholeGroup) {
  struct sigaction ours = {}, standard = {};
  sigemptyset(&standard.sa_mask);
  standard.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &standard, &ours);
  sigset_t tstp, previous;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &previous);
  if (wholeGroup)
    ::kill(0, SIGTSTP);
  else
    ::raise(SIGTSTP);
  // Here the process has been continued.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  stopFlag = 0;
}

void armEmergency(int terminalFd, const termios& settings, int outputFd, std::string_view bytes) {
  emergencyArmed = 0;
  emergencyTerminalFd = terminalFd;
  emergencyOutputFd = outputFd;
  emergencySettings = settings;
  emergencyLength = std::min(bytes.size(), sizeof emergencyBytes);
  std::memcpy(emergencyBytes, bytes.data(), emergencyLength);
  emergencyArmed = 1;
}

void disarmEmergency() {
  emergencyArmed = 0;
}

void emergencyRestore() {
  if (!emergencyArmed) return;
  emergencyArmed = 0;
  [[maybe_unused]] const ssize_t n = ::write(emergencyOutputFd, emergencyBytes, emergencyLength);
  ::tcsetattr(emergencyTerminalFd, TCSANOW, &emergencySettings);
}

void removeOnCrash(std::string_view path) {
  removalArmed = 0;
  if (path.empty() || path.size() >= sizeof removalPath) {
    if (!terminalInstalled) uninstallCrash();
    return;
  }
  std::memcpy(removalPath, path.data(), path.size());
  removalPath[path.size()] = '\0';
  installCrash();
  removalArmed = 1;
}

}  // namespace con::signals
