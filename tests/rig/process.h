// A built program run with its standard streams on pipes: input sent in stages, output
// waited for, signals sent, and a deadline after which it counts as hung and is killed.
//
//   rig::Process p(rig::Launch(rig::binary("tinlock"), {"C", "in", "out"}));
//   p.send("pw\n");
//   const rig::Outcome got = p.finish();
//   EXPECT_EQ(got.exitCode, 0);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rig {

struct Outcome {
  std::string out, err;
  int exitCode = -1;  // its exit status, or 128 + n after signal n
  int signal = 0;     // the signal that ended it, 0 when it exited
  bool hung = false;  // still running at the deadline, then killed
  long maxRssKb = 0;  // peak resident memory
};

struct Launch {
  Launch(std::string path, std::vector<std::string> arguments = {})
      : program(std::move(path)), args(std::move(arguments)) {}
  Launch& with(const std::string& name, const std::string& value) {
    env[name] = value;
    return *this;
  }
  Launch& without(const std::string& name) {
    unset.push_back(name);
    return *this;
  }
  Launch& in(std::string dir) {
    workDir = std::move(dir);
    return *this;
  }
  Launch& outputTo(std::string path) {
    outputFile = std::move(path);
    return *this;
  }
  Launch& closingOutput(bool close = true) {
    closeOutput = close;
    return *this;
  }

  std::string program;  // path of the executable
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // set on top of the test's own environment
  std::vector<std::string> unset;          // removed from it
  std::string workDir;                     // empty: the test's own
  std::string outputFile;                  // standard output goes there; "-": not open at all
  bool closeOutput = false;                // the reading end of its output pipe is closed at once
};

class Process {
 public:
  // Long enough for the largest case on a loaded machine; reaching it means a hang.
  static constexpr std::chrono::seconds kDeadline{90};

  // A program that cannot be started is a test failure.
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void signal(int number);

  // Bytes for its standard input, its output read meanwhile; false when it took not all of
  // them (a program that has ended takes no more).
  bool send(std::string_view bytes);
  void closeInput();

  // Reads its output until it holds text; false at the deadline or when the output ends.
  bool waitForOutput(std::string_view text);
  const std::string& outputSoFar() const { return got_.out; }

  // Closes its input, reads its output to the end and waits for it.
  Outcome finish();

 private:
  bool pastDeadline() const;
  // Takes what has arrived on its standard output and error; false once both have ended.
  bool pump(int timeoutMs);

  std::chrono::steady_clock::time_point started_;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
  Outcome got_;
};

// The test's environment, with the launch's changes made: NAME=value words.
std::vector<std::string> environmentFor(const Launch& launch);

// Starts the program, sends all of input and finishes it.
Outcome run(const Launch& launch, std::string_view input);

// Waits (at most ten seconds) until process pid holds open the file at path, or one in the
// directory path (a file without a name too): for writing, or for reading only.
bool waitForOpenFile(pid_t pid, const std::string& path, bool forWriting);
// Waits (at most ten seconds) until process pid holds a file in directory dir open for
// writing, as a pass holds its new output file under a hidden name.
bool waitForOutputFile(pid_t pid, const std::string& dir);
// Process pid sleeps in an open, as on a FIFO whose other end nobody holds; the wait for it
// gives up after ten seconds.
bool blockedInOpen(pid_t pid);
bool waitBlockedInOpen(pid_t pid);
// Waits (at most ten seconds) until process pid sleeps, as in a wait for its input.
bool waitSleeping(pid_t pid);

// Reads descriptor fd until its end, or until nothing has come for timeoutMs; afterEach sees
// all read so far after each read.
std::string readUntilEnd(int fd, int timeoutMs,
                         const std::function<void(const std::string&)>& afterEach = {});

}  // namespace rig
