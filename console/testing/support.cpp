#include "console/testing/support.h"

#include "console/cp437.h"
#include "console/process.h"
#include "console/runtime.h"

namespace con::testing {

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string rowText(const Screen& screen, int y) {
  std::string text;
  for (int x = 0; x < kScreenColumns; ++x) text += cp437ToUtf8(screen.at(x, y).ch);
  return trimmed(std::move(text));
}

std::vector<std::string> screenText(const Screen& screen) {
  std::vector<std::string> rows;
  for (int y = 0; y < kScreenRows; ++y) rows.push_back(rowText(screen, y));
  return rows;
}

std::string rowAttributes(const Screen& screen, int y) {
  const uint8_t normal = screen.normalAttribute();
  std::string letters;
  for (int x = 0; x < kScreenColumns; ++x) {
    const uint8_t a = screen.at(x, y).attr;
    char letter = '?';
    // The screen's own normal attribute is tested before the fixed values: where normal is 0x70,
    // such a cell gives '.', not 'R'.
    if (a == normal)
      letter = '.';
    else if (a == (normal | kIntensityBit))
      letter = 'B';
    else if (a == 0x70)
      letter = 'R';
    else if (a == 0xF0)
      letter = 'K';
    else if (a == 0x8F)
      letter = 'W';
    letters += letter;
  }
  while (!letters.empty() && letters.back() == '.') letters.pop_back();
  return letters;
}

Platform platformOf(FileSystem* files, std::map<std::string, std::string> env) {
  Platform platform;
  platform.files = files ? files : hostPlatform().files;
  // The function owns the map, so lookups work after platformOf has returned. An unset name reads
  // as an empty string.
  platform.environment = [env = std::move(env)](const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  return platform;
}

RunResult runProgram(const Run& run,
                     const std::function<int(const std::vector<std::string>&)>& program,
                     HeadlessBackend* backend) {
  HeadlessBackend own(run.interactive);
  HeadlessBackend& headless = backend ? *backend : own;
  headless.type(run.keys);

  // The arguments as a real command line gives them to the program (on Windows the program's
  // own are read from the wide command line, so a run's are handed over as they are).
  const std::vector<std::string>& words = run.args;

  // The failure handlers a program sets end with its run: later runs in the binary get none.
  struct Restore {
    ~Restore() {
      setWriteFailureHandler(nullptr);
      setReadFailureHandler(nullptr);
    }
  } restore;

  RunResult result;
  result.exitCode = con::run(
      headless, [&] { return program(words); }, platformOf(run.files, run.env));
  result.screen = headless.finalScreen();
  result.flushes = headless.flushes();
  return result;
}

}  // namespace con::testing
