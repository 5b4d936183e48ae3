// Process set-up on a POSIX system: the standard descriptors, the backend on them, the
// command line, the environment and the clock.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/features.h"
#include "console/host_paths.h"
#include "console/piped.h"
#include "console/signals.h"
#include "console/terminal.h"

namespace con {
namespace {

// The program's name from its command line, where the C library does not keep one.
std::string invokedName;

}  // namespace

static_assert(ENAMETOOLONG == kNameTooLong, "the number every build prints");

int64_t steadyClockMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

Backend& standardBackend() {
  // A standard stream that is not open would be taken by the next file opened, and a log
  // would be read as keys: /dev/null stands in for it.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  if (terminalUsable()) {
    static TerminalBackend terminal;
    return terminal;
  }
  static PipedBackend piped;
  return piped;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  if (argc > 0 && argv[0]) {
    const std::string_view path = argv[0];
    invokedName = path.substr(path.rfind('/') + 1);
  }
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

int writeStandard(int stream, std::string_view data) {
  return writeAll(stream, data.data(), data.size());
}

std::string errorText(int error) {
  return std::strerror(error);
}

std::string hostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

std::string programName() {
#if KV_HAVE_PROGRAM_INVOCATION_NAME
  return program_invocation_short_name;
#else
  return invokedName.empty() ? "console" : invokedName;
#endif
}

bool waitReadable(int fd, int timeoutMs) {
  delayMs(0);  // what the program has shown goes out first, as before a delay
  const int64_t end = timeoutMs < 0 ? -1 : steadyClockMs() + timeoutMs;
  for (;;) {
    // The wake pipe turns a signal that comes just before the poll into a ready descriptor.
    pollfd fds[3] = {
        {fd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}, {detail::keyboardFd(), POLLIN, 0}};
    int wait = -1;
    if (end >= 0) wait = static_cast<int>(std::max<int64_t>(0, end - steadyClockMs()));
    const int ready = ::poll(fds, 3, wait);
    const int error = errno;
    if (fds[1].revents) signals::drainWake();
    if (fds[2].revents) keyPending();  // takes the typed keys in, a Ctrl-C among them
    checkBreak();
    if (ready > 0 && fds[0].revents) return true;
    if (ready == 0 || (ready < 0 && error != EINTR)) return false;
    if (end >= 0 && steadyClockMs() >= end) return false;
  }
}

}  // namespace con
