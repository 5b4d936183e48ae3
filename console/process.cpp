#include "console/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/files.h"
#include "console/piped.h"
#include "console/platform.h"
#include "console/posix_io.h"
#include "console/runtime.h"
#include "console/signals.h"
#include "console/terminal.h"

namespace con {

Backend& standardBackend() {
  // A standard stream that is not open would be taken by the next file opened, and a log
  // would be read as keys: /dev/null stands in for it.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  if (terminalUsable(0, 1, environment("TERM"))) {
    static TerminalBackend terminal;
    return terminal;
  }
  static PipedBackend piped;
  return piped;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  if (argc > 0 && argv[0]) {
    const std::string_view path = argv[0];
    setProgramName(path.substr(path.rfind('/') + 1));
  }
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

int writeStandard(int stream, std::string_view data) {
  return writeAll(stream, data.data(), data.size());
}

int readStandard(void* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  for (;;) {
    const ssize_t n = ::read(0, buffer, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

std::string errorText(int error) {
  return std::strerror(error);
}

// A FIFO open waits here for its peer, and keys, a Ctrl-Break and the signals are acted on.
bool runtime::waitReadable(int fd, int timeoutMs) {
  delay(0);  // what the program has shown goes out first, as before a delay
  const int64_t end = timeoutMs < 0 ? -1 : steadyClockMs() + timeoutMs;
  for (;;) {
    // The wake pipe turns a signal that comes just before the poll into a ready descriptor.
    pollfd fds[3] = {{fd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}, {keyboardFd(), POLLIN, 0}};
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

const Platform& hostPlatform() {
  static const std::unique_ptr<FileSystem> files = realFileSystem(runtime::checkBreak);
  static const Platform host{files.get(), [](const std::string& name) {
                               const char* value = std::getenv(name.c_str());
                               return value ? std::string(value) : std::string();
                             }};
  return host;
}

}  // namespace con
