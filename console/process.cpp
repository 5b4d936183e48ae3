#include "console/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "console/files.h"
#include "console/piped.h"
#include "console/platform.h"
#include "console/runtime.h"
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

std::vector<std::string> commandWords(int argc, char** argv) {
  if (argc > 0 && argv[0]) {
    const std::string_view path = argv[0];
    setProgramName(path.substr(path.rfind('/') + 1));
  }
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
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
