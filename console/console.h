// The console both programs use: screen, keyboard, timer and program exit, on one backend
// (a terminal, a pipe, or the headless backend of the tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace con {

class FileSystem;

enum class FlushReason {
  Periodic,   // output is being written; at most about every 30 ms
  KeyWait,    // the program waits for a key
  LineInput,  // a line input starts (counted once per line)
  Echo,       // a line input waits for its next key (the terminal shows the echo; no snapshot)
  Delay,      // before delayMs
  Commit,     // the program hands what it has shown to the output now (commitOutput)
};

// Input byte results besides 0-255.
constexpr int kNoByte = -1;      // nothing arrived within the timeout
constexpr int kEndOfInput = -2;  // input ended (or failed)

// What a console runs on. The console owns the screen model and the key decoding;
// a backend shows the model and supplies raw input bytes and time.
class Backend {
 public:
  virtual ~Backend() = default;

  // Called once before the program starts, with the screen the program will draw on.
  virtual void start(Screen& screen) = 0;
  // Bring what the user sees up to date with the model.
  virtual void flush(const Screen& screen, FlushReason why) = 0;
  // The program ends with exitCode: show the final state and restore everything.
  virtual void finish(const Screen& screen, int exitCode) = 0;

  // The next raw input byte, waiting at most timeoutMs (-1: without limit).
  // Returns 0-255, kNoByte (also when a signal cut the wait short) or kEndOfInput.
  virtual int readByte(int timeoutMs) = 0;
  // Keys read whole, where the input names its keys (the Windows console's key records): taken
  // after every readByte, and never seen by the byte decoder.
  virtual void takeKeys(std::vector<Key>& /*out*/) {}
  // True when keys arrive from a person at a keyboard, so keyPending can see them;
  // false for scripted input (a pipe), where keyPending always answers no.
  virtual bool interactive() const = 0;
  // The descriptor those keys arrive on, for a wait on something else to watch (-1: none).
  virtual int keyboardFd() const { return -1; }
  // Milliseconds on a steady clock, and a wait.
  virtual int64_t nowMs() = 0;
  virtual void sleepMs(int ms) = 0;
  // A Ctrl-Break from outside (SIGINT) since the last call.
  virtual bool takeBreakRequest() { return false; }
  // 0 when the input came to its end; the errno of the read when it failed.
  virtual int inputError() const { return 0; }
  // The exit code when input ends at a key or line wait (255 for pipes, 129 for a terminal).
  virtual int endOfInputExitCode() const { return 255; }
  // How often output is flushed while it is written, in milliseconds; 0 flushes after
  // every output call (the headless backend, whose clock only moves at waits).
  virtual int periodicFlushMs() const { return 30; }
};

// Milliseconds on the system's steady clock, for the backends of real input.
int64_t steadyClockMs();

// Thrown by exitProgram and caught by run(): ends the program from any depth.
struct ProgramExit {
  int code;
};

// Runs program on backend with a fresh screen and returns its exit code: the program's
// return value or the code given to exitProgram.
int run(Backend& backend, const std::function<int()>& program);
[[noreturn]] void exitProgram(int code);

// The backend a real program runs on: a terminal when standard input and output are one
// (and TERM is not dumb), else the piped backend.
Backend& standardBackend();

// The model of the running console.
Screen& screen();

// The console operations (positions are 1-based and relative to the current window).
void setWindow(int left, int top, int right, int bottom);
void clearWindow();
void moveCursor(int column, int row);
int cursorRow();
int cursorColumn();
void setForeground(int c);
void setBackground(int c);
void brightOn();
void normalAttr();
int readKey();  // the key's character; 0 and then the scan code for a key without one
bool keyPending();
void delayMs(int ms);
// Acts now on a pending Ctrl-Break or termination signal (long work without output calls it).
void checkBreak();
// Waits until fd is readable or hung up (fd -1: only the time), at most timeoutMs (-1: without
// limit), while typed keys, a Ctrl-Break and a termination signal are acted on at once, as at
// checkBreak. True when fd is ready.
bool waitReadable(int fd, int timeoutMs);
// Writes out now what the program has shown so far, so that a failing output stops the
// program before a step that cannot be taken back. In a pipe, before the first clear, the
// rows above the cursor's row count as final from here on.
void commitOutput();

// Output at the cursor in the current attribute.
void write(std::string_view text);
void writeChar(uint8_t code);
void writeInt(int64_t value, int width = 0);  // right-aligned in width, no padding when 0
void writeLineEnd();                          // 13 then 10
void showCursor(bool shown);

// Line input with echo and editing, at most 126 characters typed; the result is cut to
// maxLength. The password variant shows nothing and is never kept as the previous line.
constexpr std::size_t kLineInputMax = 126;
std::string readLine(std::size_t maxLength = 255);
std::string readPassword(std::size_t maxLength = 255);

namespace detail {
// readKey with the flush that fits the caller: readKey() is readKeyFor(FlushReason::KeyWait);
// the line input uses LineInput for its first key and Echo for the rest. enterAtEnd: the
// line input holds typed characters, so the end of scripted input gives Enter for them
// instead of ending the program.
int readKeyFor(FlushReason reason, bool enterAtEnd = false);
// The descriptor the running program's keys arrive on when a person types them, else -1.
int keyboardFd();
}  // namespace detail

// The program's arguments, argv[1..], as UTF-8: on Windows from the wide command line, since
// argv there is in the ANSI code page. The last part of argv[0] is kept as the program's name
// for the console's own messages.
std::vector<std::string> programArguments(int argc, char** argv);
// The command-line words: the arguments joined by blanks and split at runs of codes 0 to 32.
std::vector<std::string> commandWords(int argc, char** argv);
std::vector<std::string> commandWordsOf(const std::vector<std::string>& arguments);

// All of data to standard output (1) or standard error (2) of a program that writes plain
// data; 0 or the errno of the failure.
int writeStandard(int stream, std::string_view data);
// The system's words for an errno value (as Linux names it, on every system).
std::string errorText(int error);

// The process environment; tests put a map of their own in its place (nullptr: the real one).
std::string environment(const std::string& name);
// The system's own value of an environment variable (as UTF-8), empty when it is not set.
std::string hostEnvironment(const std::string& name);
// The running program's name, for a message on standard error.
std::string programName();
void setEnvironmentForTests(const std::map<std::string, std::string>* variables);

// Writing to the console failed with errno `error` (a closed pipe, a full disk). Backends
// call reportWriteFailure; the handler ends the program. The default writes one line on
// standard error, "<program>: cannot write the output: <reason>", and exits with 1; a program may
// put its own error stop in its place.
void setWriteFailureHandler(std::function<void(int error)> handler);
[[noreturn]] void reportWriteFailure(int error);

// Reading the console's input failed with errno `error` (not its end). Without a handler the
// program ends as at the end of its input; a program may put its own error stop in its place.
void setReadFailureHandler(std::function<void(int error)> handler);

// The file system the programs use; tests put a fake in its place (nullptr: the real one).
FileSystem& fileSystem();
void setFileSystemForTests(FileSystem* fs);

}  // namespace con
