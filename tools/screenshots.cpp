// Draws the pictures of docs/screenshots: each program runs a scripted session on the headless
// backend, on the example files of the source tree, and the screen at a chosen prompt is
// written as SVG.
//
// usage: screenshots SOURCE_DIR OUTPUT_DIR

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "kvlog/kvlog.h"
#include "tinlock/tinlock.h"
#include "tools/screenshots_svg.h"

namespace {

namespace fs = std::filesystem;

// Relative to the source tree, so the paths on the pictures do not depend on the clone's place.
const char* const kLogDirectory = "examples/kv";
const char* const kEncoderInput = "examples/tinlock/QSL.TXT";

// Keeps every screen the program shows at a prompt, with the reason of its flush.
class RecordingBackend : public con::HeadlessBackend {
 public:
  RecordingBackend() : HeadlessBackend(false) {}  // input as from a pipe: keys never interrupt
  con::WriteResult flush(const con::Screen& screen, con::FlushReason why) override {
    if (why == con::FlushReason::KeyWait || why == con::FlushReason::LineInput)
      prompts.push_back(screen);
    return HeadlessBackend::flush(screen, why);
  }
  std::vector<con::Screen> prompts;
};

bool shows(const con::Screen& screen, const std::string& text) {
  for (const std::string& row : con::testing::screenText(screen))
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// True when `text` stands somewhere on the screen in black on light grey.
bool showsHighlighted(const con::Screen& screen, const std::string& text) {
  for (int y = 0; y < con::kScreenRows; ++y) {
    for (int x = 0; x + static_cast<int>(text.size()) <= con::kScreenColumns; ++x) {
      bool match = true;
      for (std::size_t i = 0; i < text.size() && match; ++i) {
        const con::Cell& cell = screen.at(x + static_cast<int>(i), y);
        match = cell.ch == static_cast<uint8_t>(text[i]) && cell.attr == 0x70;
      }
      if (match) return true;
    }
  }
  return false;
}

enum class Program { Kvlog, Tinlock };

struct Shot {
  const char* file;
  const char* title;
  Program program;
  std::vector<std::string> args;
  std::string keys;
  // The picture is the first prompt whose screen shows this text; empty: the screen at exit,
  // cut to the rows in use (a program that writes inline, like a command).
  std::string atPrompt;
  // What the picture must show, so that a changed program or example cannot quietly make an
  // empty or wrong picture.
  std::function<bool(const con::Screen&)> check;
  const char* checkDescription;
};

std::vector<Shot> allShots(const std::string& scratch) {
  const std::string output = scratch + "/QSL.TL";
  return {
      {"kvlog-load.svg",
       "kvlog: the load screen of the example log with two search calls",
       Program::Kvlog,
       {"PA3KAJ", "PI2QZK"},
       " 0y",
       "Any key......",
       [](const con::Screen& s) { return shows(s, "PA3KAJ") && shows(s, "\u2666"); },
       "the search calls and the progress marks"},
      {"kvlog-menu.svg",
       "kvlog: the main menu",
       Program::Kvlog,
       {},
       " 0y",
       "Make youre choice",
       [](const con::Screen& s) { return shows(s, "7 = Searching on one item"); },
       "the eight items"},
      {"kvlog-sorted.svg",
       "kvlog: the calls sorted, PA3KAJ highlighted, and the box with the total",
       Program::Kvlog,
       {"PA3KAJ"},
       " 2 x0y",
       "Press a key.",
       [](const con::Screen& s) { return showsHighlighted(s, "PA3KAJ") && shows(s, "Total of"); },
       "PA3KAJ in reverse video and the total"},
      {"kvlog-search.svg",
       "kvlog: a search for PA3KAJ with the connected minutes",
       Program::Kvlog,
       {},
       " 7cPA3KAJ\ra 0y",
       "Found ",
       [](const con::Screen& s) { return shows(s, " minutes   ") && shows(s, "Average"); },
       "rows with their minutes and the summary"},
      {"tinlock-encode.svg",
       "tinlock: encoding a file",
       Program::Tinlock,
       {"C", kEncoderInput, output},
       "qsl-secret\r",
       "",
       [](const con::Screen& s) { return shows(s, "Encoding 100%"); },
       "the finished pass"},
  };
}

int runShot(const Shot& shot, const fs::path& outputDir) {
  RecordingBackend backend;
  con::testing::Run run;
  run.args = shot.args;
  run.keys = shot.keys;
  if (shot.program == Program::Kvlog) run.env["KVDIR"] = kLogDirectory;
  // Each run starts from a fresh program state, as a new process would.
  con::testing::RunResult result;
  if (shot.program == Program::Kvlog) {
    kvlog::kv = kvlog::State{};
    result = con::testing::runProgram(run, kvlog::kvlogMain, &backend);
  } else {
    tinlock::tl = tinlock::State{};
    result = con::testing::runProgram(run, tinlock::tinlockMain, &backend);
  }

  const con::Screen* picture = nullptr;
  shots::SvgOptions options;
  options.title = shot.title;
  if (shot.atPrompt.empty()) {
    picture = &result.screen;
    options.rows = shots::usedRows(result.screen);
  } else {
    for (const con::Screen& screen : backend.prompts) {
      if (shows(screen, shot.atPrompt)) {
        picture = &screen;
        break;
      }
    }
  }
  if (picture == nullptr) {
    std::fprintf(stderr, "screenshots: %s: no prompt showed \"%s\" (exit code %d)\n", shot.file,
                 shot.atPrompt.c_str(), result.exitCode);
    return 1;
  }
  if (!shot.check(*picture)) {
    std::fprintf(stderr, "screenshots: %s: the picture lacks %s; the screen was:\n", shot.file,
                 shot.checkDescription);
    for (const std::string& row : con::testing::screenText(*picture))
      std::fprintf(stderr, "  |%s\n", row.c_str());
    return 1;
  }
  std::ofstream out(outputDir / shot.file, std::ios::binary | std::ios::trunc);
  out << shots::screenSvg(*picture, options);
  out.close();
  if (!out) {
    std::fprintf(stderr, "screenshots: cannot write %s\n", (outputDir / shot.file).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screenshots SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  std::error_code error;
  const fs::path outputDir = fs::absolute(argv[2]);
  fs::create_directories(outputDir, error);
  if (error || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "screenshots: cannot use %s and %s\n", argv[1], argv[2]);
    return 2;
  }
  // The encoder's output goes to a scratch folder, never into the source tree.
  std::string scratchTemplate = (fs::temp_directory_path(error) / "screenshots.XXXXXX").string();
  const char* scratch = mkdtemp(scratchTemplate.data());
  if (scratch == nullptr) {
    std::perror("screenshots: mkdtemp");
    return 1;
  }
  int status = 0;
  for (const Shot& shot : allShots(scratch)) status |= runShot(shot, outputDir);
  fs::remove_all(scratch, error);
  return status;
}
