/*
 * Starts a program with posix_spawn on three pipes, gathers its output and exit data, and watches
 * processes through /proc. The constructor sets up the pipes and the child; send, waitForOutput
 * and finish then all read through pump, which appends to got_ and sets a descriptor to -1 once it
 * has ended. One deadline, counted from construction, bounds them together. finish reaps the child
 * and resets pid_, which tells the destructor and signal that nothing is left to kill.
 */
#include "tests/rig/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

extern char** environ;

namespace rig {

// Removals come before additions, so a name in both unset and env ends up set. Entries split at
// the first '=': "A=b=c" gives name A and value "b=c".
std::vector<std::string> environmentFor(const Launch& launch) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const std::string& name : launch.unset) env.erase(name);
  for (const auto& [name, value] : launch.env) env[name] = value;
  std::vector<std::string> words;
  for (const auto& [name, value] : env) words.push_back(name + "=" + value);
  return words;
}

namespace {

// The pointers lead into the strings of words, which must stay alive and unchanged until the spawn
// call is over. The closing null marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

Process::Process(const Launch& launch) : started_(std::chrono::steady_clock::now()) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that has ended takes no more input
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "no pipes for " << launch.program << ": " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // Runs after the dup2 actions. A child that kept its copy of in[1] would never see the end of
  // its own input.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  // Without O_CREAT the file must exist already. In both cases the child no longer holds the
  // output pipe, so pump soon finds its end.
  if (launch.outputFile == "-")
    posix_spawn_file_actions_addclose(&actions, 1);
  else if (!launch.outputFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, launch.outputFile.c_str(), O_WRONLY, 0);
  // Comes after the open above, so a relative outputFile is still resolved against the test's own
  // directory.
  if (!launch.workDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, launch.workDir.c_str());
  // The program starts with SIGPIPE as a shell would leave it, not as this test has it.
  posix_spawnattr_t attributes;
  // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly for the
  // child.
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> envWords = environmentFor(launch);
  std::vector<char*> envp = pointers(envWords);
  std::vector<std::string> words = {launch.program};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv = pointers(words);
  const int failed =
      posix_spawn(&pid_, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  // posix_spawn returns the error number itself, hence strerror(failed) and not errno.
  if (failed != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << launch.program << ": " << std::strerror(failed);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end of the output pipes, pump could never see them end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  input_ = in[1];
  output_ = out[0];
  errors_ = err[0];
  // With a full pipe, write now fails with EAGAIN and send can drain the output. A blocking write
  // could deadlock against a child that is itself stuck writing.
  fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
  if (launch.closeOutput) {
    close(output_);
    output_ = -1;
  }
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, output_, errors_})
    if (fd >= 0) close(fd);
}

void Process::signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

// Also false when the deadline passes or the input is already closed; empty bytes give true.
bool Process::send(std::string_view bytes) {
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
  return bytes.empty();
}

void Process::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Searches all output since the start, so text that arrived before the call counts at once.
bool Process::waitForOutput(std::string_view text) {
  while (got_.out.find(text) == std::string::npos) {
    if (pastDeadline() || !pump(100)) return got_.out.find(text) != std::string::npos;
  }
  return true;
}

// Output is drained before the wait, since a child blocked on a full pipe would never exit. A
// child killed at the deadline reports hung, signal 9 and exitCode 128 + 9 = 137.
Outcome Process::finish() {
  closeInput();
  while (!pastDeadline() && pump(100)) {
  }
  // Reached when the start failed, or on a second call, which returns the stored outcome again.
  if (pid_ <= 0) return got_;
  int status = 0;
  rusage usage{};
  pid_t done = wait4(pid_, &status, WNOHANG, &usage);
  // The child may close both streams and run on, so the wait polls without blocking to keep to the
  // deadline.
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
  got_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  got_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  got_.maxRssKb = usage.ru_maxrss;
  return got_;
}

bool Process::pastDeadline() const {
  return std::chrono::steady_clock::now() - started_ > kDeadline;
}

// A timeout also returns true, so callers must check the deadline themselves.
bool Process::pump(int timeoutMs) {
  pollfd fds[2];
  int n = 0;
  if (output_ >= 0) fds[n++] = {output_, POLLIN, 0};
  if (errors_ >= 0) fds[n++] = {errors_, POLLIN, 0};
  if (n == 0) return false;
  if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return true;
  for (int i = 0; i < n; ++i) {
    // At the end of a pipe POLLHUP can come without POLLIN; the read then returns 0 and the
    // descriptor is closed below.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    // Compared by descriptor, because errors_ moves to index 0 once the output has ended.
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

Outcome run(const Launch& launch, std::string_view input) {
  Process p(launch);
  p.send(input);
  return p.finish();
}

namespace {

// Polls condition every 10 ms for at most ten seconds.
bool within10Seconds(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The open flags of descriptor fd of process pid, -1 when it has none.
int openFlags(pid_t pid, const std::string& fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  std::string key;
  while (info >> key) {
    if (key == "flags:") {
      std::string octal;
      info >> octal;
      return static_cast<int>(std::stol(octal, nullptr, 8));
    }
  }
  return -1;
}

}  // namespace

bool waitForOpenFile(pid_t pid, const std::string& path, bool forWriting) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The links in /proc show resolved absolute paths, so path is resolved likewise before
  // comparing.
  const std::string wanted = fs::weakly_canonical(path, error).string();
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  return within10Seconds([&] {
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      const std::string target = fs::read_symlink(entry.path(), error).string();
      // The added slash keeps /tmp/a from matching /tmp/ab/x. A descriptor closed since the
      // listing sets error and is skipped.
      if (error || (target != wanted && target.rfind(wanted + "/", 0) != 0)) continue;
      const int flags = openFlags(pid, entry.path().filename().string());
      // O_RDWR counts as writing.
      if (flags >= 0 && ((flags & O_ACCMODE) != O_RDONLY) == forWriting) return true;
    }
    return false;
  });
}

bool waitForOutputFile(pid_t pid, const std::string& dir) {
  return waitForOpenFile(pid, dir, true);
}

bool blockedInOpen(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string wchan;
  std::ifstream(proc + "/wchan") >> wchan;
  if (wchan == "wait_for_partner") return true;  // the FIFO's own wait
  long number = -1;
  // For a running process this file holds a word instead of a number; the extraction fails and the
  // result is false.
  std::ifstream(proc + "/syscall") >> number;
  return number == SYS_openat;
}

bool waitBlockedInOpen(pid_t pid) {
  return within10Seconds([&] { return blockedInOpen(pid); });
}

bool waitSleeping(pid_t pid) {
  return within10Seconds([&] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which stands in parentheses.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'S';
  });
}

// The timeout starts anew for each read. A timeout, an error and the end all return what was read
// so far, and fd stays open.
std::string readUntilEnd(int fd, int timeoutMs,
                         const std::function<void(const std::string&)>& afterEach) {
  std::string got;
  for (;;) {
    pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, timeoutMs) <= 0) break;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    if (afterEach) afterEach(got);
  }
  return got;
}

}  // namespace rig
