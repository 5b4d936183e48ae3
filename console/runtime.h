// The runtime of a console program: run() on a backend, the key queue, flush pacing, and the
// one place that decides how a program ends (its return, exitProgram, Ctrl-Break, a signal,
// the end of its input, a failed write).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/backend.h"
#include "console/platform.h"
#include "console/screen.h"

namespace con {

// Thrown by exitProgram and caught by run(): ends the program from any depth.
struct ProgramExit {
  int code;
};

// Runs program on backend with a fresh screen and returns its exit code: the program's
// return value or the code given to exitProgram. While it runs, fileSystem() and
// environment() are the platform's.
int run(Backend& backend, const std::function<int()>& program,
        const Platform& platform = hostPlatform());
[[noreturn]] void exitProgram(int code);

// The exit code of a program's own error ends, so that a script sees the failure.
constexpr int kExitError = 1;

// Writing the output failed with errno `error` (a closed pipe, a full disk): the handler ends
// the program. The default writes one line on standard error and exits with 1; a program may
// put its own error stop in its place.
void setWriteFailureHandler(std::function<void(int error)> handler);

// The program's name from its command line, for the console's own messages.
void setProgramName(std::string_view name);

// Reading the console's input failed with errno `error` (not its end). Without a handler the
// program ends as at the end of its input; a program may put its own error stop in its place.
void setReadFailureHandler(std::function<void(int error)> handler);

// What the console operations (console.cpp, line_input.cpp) are built on.
namespace runtime {

// The model of the running program (outside run(), one without a backend).
Screen& screen();
// After every output call: a flush when the last one is long enough ago.
void afterOutput();
// The next key, after the flush that fits the caller. enterAtEnd: the line input holds typed
// characters, so the end of scripted input gives Enter for them instead of ending the program.
// takeUnusable: what cannot be a PC key (keys.h) is given too, else passed over.
int readKey(FlushReason reason, bool enterAtEnd = false, bool takeUnusable = false);
bool keyPending();
// Whether a person types the keys (not a script).
bool keysTyped();
void delay(int ms);
void checkBreak();
// A wait for a descriptor (a FIFO's peer), built on the calls above by each system's own code.
bool waitReadable(int fd, int timeoutMs);
// The descriptor the running program's keys arrive on when a person types them, else -1.
int keyboardFd();
void commit();

}  // namespace runtime
}  // namespace con
