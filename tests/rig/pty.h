// A built program on a pseudo-terminal of its own, for what tmux cannot show: every byte the
// program writes to its terminal (a window request, say), a size that never changes unless
// the test changes it.
//
//   rig::PtyProcess p(rig::Launch(rig::binary("kvlog")).with("KVDIR", dir), {80, 24});
//   ASSERT_TRUE(p.waitForOutput("80 x 24"));
//   p.type(" 0y");
//   p.resize({80, 25});
//   EXPECT_EQ(p.exitCode(), 0);
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "tests/rig/process.h"
#include "tests/rig/tmux.h"

namespace rig {

class PtyProcess {
 public:
  // The program runs as the session leader of the terminal, which it has for standard input,
  // output and error; TERM is xterm unless the launch names one.
  PtyProcess(const Launch& launch, Size size);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // False when the terminal took not all of the bytes.
  bool type(std::string_view bytes);
  // The terminal takes a new size; the kernel tells the program with SIGWINCH.
  void resize(Size size);
  // Reads the output until it holds text after position `from`; false after ten seconds.
  bool waitForOutput(std::string_view text, std::size_t from = 0);
  const std::string& output() const { return out_; }
  // True while the program runs, after the output so far has been read.
  bool running();
  // Reads the output to the end and waits for the program: its exit code (128 + n after
  // signal n), or -1 when it did not end within ten seconds (it is then killed).
  int exitCode();

 private:
  void pump(int timeoutMs);

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_;
};

}  // namespace rig
