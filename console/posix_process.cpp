// Process set-up on a POSIX system: the standard descriptors, the backend on them, the
// command line, the environment and the clock.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "console/console.h"
#include "console/piped.h"
#include "console/terminal.h"

namespace con {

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

std::vector<std::string> commandWords(int argc, char** argv) {
  return commandWordsOf(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::string hostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace con
