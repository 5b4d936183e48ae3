// A built program run with its standard streams on pipes, for the hostile-input tests: keys
// sent in stages, output waited for, and a deadline after which it counts as hung and is
// killed. The peak memory comes back with the exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace hostile {

struct Outcome {
  std::string out, err;
  int exitCode = -1;  // 128 + n after signal n
  bool hung = false;  // still running at the deadline, then killed
  long maxRssKb = 0;  // peak resident memory
};

struct Launch {
  std::string program;  // path of the executable
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // set on top of the test's own environment
  std::vector<std::string> unset;          // removed from it
  std::string workDir;                     // empty: the test's own
};

class Process {
 public:
  // Long enough for the largest case on a loaded machine; reaching it means a hang.
  static constexpr std::chrono::seconds kDeadline{90};

  explicit Process(const Launch& launch) : started_(std::chrono::steady_clock::now()) {
    ::signal(SIGPIPE, SIG_IGN);  // a program that has ended takes no more input
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    if (!launch.workDir.empty())
      posix_spawn_file_actions_addchdir_np(&actions, launch.workDir.c_str());

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env.erase("KVDIR");
    for (const std::string& name : launch.unset) env.erase(name);
    for (const auto& [name, value] : launch.env) env[name] = value;
    std::vector<std::string> envWords;
    for (const auto& [name, value] : env) envWords.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& word : envWords) envp.push_back(word.data());
    envp.push_back(nullptr);

    std::vector<std::string> words = {launch.program};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data()) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, errors_})
      if (fd >= 0) close(fd);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }

  // Bytes for its standard input (a program that has ended takes no more).
  void send(std::string_view bytes) {
    while (!bytes.empty() && input_ >= 0 && !pastDeadline()) {
      const ssize_t put = write(input_, bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(put));
      } else if (put < 0 && errno == EAGAIN) {
        pump(10);
      } else {
        break;
      }
    }
  }
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Reads its output until it holds text; false at the deadline or when the output ends.
  bool waitForOutput(std::string_view text) {
    while (got_.out.find(text) == std::string::npos) {
      if (pastDeadline() || !pump(100)) return got_.out.find(text) != std::string::npos;
    }
    return true;
  }
  const std::string& outputSoFar() const { return got_.out; }

  // Closes its input, reads its output to the end and waits for it.
  Outcome finish() {
    closeInput();
    while (!pastDeadline() && pump(100)) {
    }
    if (pid_ <= 0) return got_;
    int status = 0;
    rusage usage{};
    pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    while (done == 0 && !pastDeadline()) {
      poll(nullptr, 0, 10);
      done = wait4(pid_, &status, WNOHANG, &usage);
    }
    if (done == 0) {
      got_.hung = true;
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &usage);
    }
    pid_ = -1;
    got_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    got_.maxRssKb = usage.ru_maxrss;
    return got_;
  }

 private:
  bool pastDeadline() const { return std::chrono::steady_clock::now() - started_ > kDeadline; }

  // Takes what has arrived on its standard output and error; false once both have ended.
  bool pump(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (output_ >= 0) fds[n++] = {output_, POLLIN, 0};
    if (errors_ >= 0) fds[n++] = {errors_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return true;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      const bool isOutput = fds[i].fd == output_;
      if (got > 0) {
        (isOutput ? got_.out : got_.err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        (isOutput ? output_ : errors_) = -1;
      }
    }
    return true;
  }

  std::chrono::steady_clock::time_point started_;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
  Outcome got_;
};

inline Outcome run(const Launch& launch, std::string_view input) {
  Process p(launch);
  p.send(input);
  return p.finish();
}

// The first thing in piped text that a terminal could take as a control: a byte below 32
// other than a line end or form feed, DEL, a C1 code, or a byte that is not UTF-8. Empty when
// there is none.
inline std::string firstControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    const std::string where = " at byte " + std::to_string(i);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n' && b != '\f') || b == 0x7f)
        return "control byte " + std::to_string(b) + where;
      ++i;
      continue;
    }
    const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return "bad UTF-8" + where;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xc0) != 0x80) return "bad UTF-8" + where;
    if (b == 0xc2 && static_cast<uint8_t>(text[i + 1]) < 0xa0) return "C1 control" + where;
    i += length;
  }
  return "";
}

}  // namespace hostile
