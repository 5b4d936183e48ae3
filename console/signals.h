// Process signals, turned into flags that the console acts on at its next check.
#pragma once

#include <string_view>

// The terminal settings, defined by <termios.h> where there is a terminal.
struct termios;

namespace con::signals {

// SIGINT becomes a Ctrl-Break request; SIGTERM and SIGHUP end the program (exit code
// 128 + signal) at the next check; SIGPIPE is ignored, so a closed pipe is a write error.
// The handlers only set flags and do not restart system calls, so a wait returns early.
void install();

// A SIGINT arrived since the last call.
bool takeInterrupt();
// The terminating signal that arrived (SIGTERM or SIGHUP) since the last call, or 0.
int takeTermination();

// The terminal's signals besides those of install(): SIGTSTP asks for a stop, SIGCONT and
// SIGWINCH for a repaint; the crash signals run the emergency restore and then end the
// process by the signal, as they would have. uninstallTerminal() puts the old handlers back.
void installTerminal();
void uninstallTerminal();
bool takeStop();
bool takeContinue();
bool takeResize();

// Readable once any of these signals has arrived: a wait polls it beside its input, so a
// signal just before the wait is not missed. drainWake() empties it.
int wakeFd();
void drainWake();

// Stops the process as the default SIGTSTP does, and returns once it is continued. A Ctrl-Z
// typed stops the whole process group, as the terminal itself would.
void stopProcess(bool wholeGroup);

// The emergency restore: on a crash signal, or an exit that bypasses the console, `bytes` are
// written to outputFd and `settings` put back on terminalFd. Only async-signal-safe calls.
void armEmergency(int terminalFd, const termios& settings, int outputFd, std::string_view bytes);
void disarmEmergency();
// Runs the emergency restore now if it is armed (and disarms it).
void emergencyRestore();

// A file that a crash signal (SIGSEGV, SIGUSR1, SIGALRM ...) removes before the process dies,
// as an exit would have: the crash handlers are put in place for it if they are not yet. An
// empty path forgets it. Only one file is kept; a path too long to keep is not kept.
void removeOnCrash(std::string_view path);

}  // namespace con::signals
