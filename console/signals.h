// Process signals, turned into flags that the console acts on at its next check.
#pragma once

namespace con::signals {

// SIGINT becomes a Ctrl-Break request; SIGTERM and SIGHUP end the program (exit code
// 128 + signal) at the next check; SIGPIPE is ignored, so a closed pipe is a write error.
// The handlers only set flags and do not restart system calls, so a wait returns early.
void install();

// A SIGINT arrived since the last call.
bool takeInterrupt();
// The terminating signal that arrived (SIGTERM or SIGHUP) since the last call, or 0.
int takeTermination();

}  // namespace con::signals
