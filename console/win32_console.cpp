#include "console/win32_console.h"

#include <algorithm>
#include <functional>

#include "console/runtime.h"
#include "console/win32_errors.h"
#include "console/win32_text.h"

namespace con::win32 {
namespace {

// Output written between two writes while a program streams output (a progress figure).
constexpr int kPeriodicWriteMs = 30;
// A console wait looks at the window's size this often: Windows tells of a change of the
// buffer, not always of the window.
constexpr int kSizeCheckMs = 250;

// Keys one at a time: no line input, no echo; the console's own VT input would turn keys
// into escape sequences, which this path does not decode.
constexpr uint32_t kKeyModeOff = mode::kLineInput | mode::kEchoInput | mode::kVirtualTerminalInput;

// Waits for console keys, at most timeoutMs (-1: without limit). Returns kNoByte when keys
// came, the time is up or a Ctrl-Break or the closing woke the wait; kEndOfInput when the
// console input is gone. slice runs after every wait, told whether a resize record came.
int waitForKeys(Host& host, KeyTranslator& translator, std::vector<InputRecord>& records,
                std::vector<Key>& keys, int timeoutMs, bool& breakSeen,
                const std::function<void(bool resized)>& slice) {
  const int64_t deadline = timeoutMs < 0 ? -1 : host.nowMs() + timeoutMs;
  for (;;) {
    if (!keys.empty()) return kNoByte;
    if (host.takeBreak()) breakSeen = true;
    if (breakSeen || host.closing()) return kNoByte;
    int wait = kSizeCheckMs;
    if (deadline >= 0)
      wait = static_cast<int>(std::clamp<int64_t>(deadline - host.nowMs(), 0, kSizeCheckMs));
    records.clear();
    if (!host.readRecords(wait, records)) return kEndOfInput;
    Translated translated;
    for (const InputRecord& record : records) translator.take(record, translated);
    keys.insert(keys.end(), translated.keys.begin(), translated.keys.end());
    slice(translated.resized);
    if (keys.empty() && deadline >= 0 && host.nowMs() >= deadline) return kNoByte;
  }
}

// Hands the keys a wait gathered to the program.
void moveKeys(std::vector<Key>& keys, std::vector<Key>& out) {
  out.insert(out.end(), keys.begin(), keys.end());
  keys.clear();
}

// A Ctrl-Break that a wait saw, or one that came since, is told once.
bool takeBreak(Host& host, bool& breakSeen) {
  const bool requested = breakSeen || host.takeBreak();
  breakSeen = false;
  return requested;
}

}  // namespace

const std::string_view kLegacyConsoleLine =
    "This console cannot show the program: clear \"Use legacy console\" in the console's "
    "Properties (Options tab), or start it in Windows Terminal.";

bool ConsoleModes::change(Host& host, Stream stream, uint32_t on, uint32_t off) {
  uint32_t found = 0;
  if (!host.getMode(stream, &found)) return false;
  if (!host.setMode(stream, (found & ~off) | on)) return false;
  // The first mode found is the one to go back to.
  if (stream == Stream::Input && !saved_.haveInput) {
    saved_.haveInput = true;
    saved_.input = found;
  } else if (stream == Stream::Output && !saved_.haveOutput) {
    saved_.haveOutput = true;
    saved_.output = found;
  }
  return true;
}

void ConsoleModes::restore(Host& host) {
  if (saved_.haveOutput) host.setMode(Stream::Output, saved_.output);
  if (saved_.haveInput) host.setMode(Stream::Input, saved_.input);
  saved_ = SavedModes{};
}

// ---------------------------------------------------------------------------------------

ConsoleBackend::ConsoleBackend(Host& host)
    : host_(host), painter_(kScreenColumns, kScreenRows, {}) {}

void ConsoleBackend::start(Screen& screen) {
  outputDead_ = inputGone_ = breakSeen_ = false;
  keys_.clear();
  translator_ = KeyTranslator{};
  // The output first: a console that cannot take the sequences is told so before anything
  // else changes.
  if (!modes_.change(host_, Stream::Output,
                     mode::kProcessedOutput | mode::kVirtualTerminalProcessing |
                         mode::kDisableNewlineAutoReturn,
                     0)) {
    host_.writeConsole(toUtf16(std::string(kLegacyConsoleLine) + "\r\n"));
    outputDead_ = true;
    exitProgram(1);
  }
  // Window events on (resizes), Ctrl-C a key (processed input off).
  modes_.change(host_, Stream::Input, mode::kWindowInput, kKeyModeOff | mode::kProcessedInput);
  SavedModes emergency = modes_.saved();
  emergency.resetScreen = true;
  host_.armEmergency(emergency);
  host_.windowSize(&columns_, &lines_);
  painter_ =
      TerminalPainter(columns_, lines_, {.utf8 = true, .color = environment("NO_COLOR").empty()});
  screen_ = &screen;
  screen.setScrollObserver(this);
  lastWriteMs_ = host_.nowMs();
}

void ConsoleBackend::restoreModes() {
  modes_.restore(host_);
  host_.disarmEmergency();
}

void ConsoleBackend::rowScrolledOut(const Row& row, int y) {
  if (!screen_ || !painter_.rowScrolledOut(*screen_, row, y)) return;
  std::string out;
  painter_.takePending(out);
  send(out);
}

void ConsoleBackend::send(std::string& bytes) {
  if (!outputDead_ && !bytes.empty()) {
    if (const uint32_t error = host_.writeConsole(toUtf16(bytes))) {
      outputDead_ = true;
      // A console that is going away takes nothing more; the closing ends the program. Else
      // the console is left usable before the error stop is written.
      if (!host_.closing()) {
        restoreModes();
        failure_.error = linuxErrno(error);
      }
    }
  }
  bytes.clear();
  lastWriteMs_ = host_.nowMs();
}

void ConsoleBackend::paintNow() {
  if (!screen_ || outputDead_) return;
  std::string out;
  painter_.paint(*screen_, out);
  send(out);
}

void ConsoleBackend::checkSize() {
  int columns = columns_, lines = lines_;
  if (!host_.windowSize(&columns, &lines) || (columns == columns_ && lines == lines_)) return;
  columns_ = columns;
  lines_ = lines;
  painter_.resize(columns, lines);
  paintNow();
}

WriteResult ConsoleBackend::takeWriteFailure() {
  WriteResult failure = failure_;
  failure_ = {};
  failure.hungUp = failure.hungUp || host_.closing();
  return failure;
}

WriteResult ConsoleBackend::flush(const Screen&, FlushReason why) {
  if (!host_.closing() &&
      (why != FlushReason::Periodic || host_.nowMs() - lastWriteMs_ >= kPeriodicWriteMs))
    paintNow();
  return takeWriteFailure();
}

WriteResult ConsoleBackend::finish(const Screen& screen, int) {
  if (screen_ && !outputDead_ && !host_.closing()) {
    std::string out;
    painter_.finish(screen, out);
    send(out);
  }
  if (screen_) screen_->setScrollObserver(nullptr);
  screen_ = nullptr;
  restoreModes();
  return takeWriteFailure();
}

int ConsoleBackend::readByte(int timeoutMs) {
  if (inputGone_) return kEndOfInput;
  const int result = waitForKeys(host_, translator_, records_, keys_, timeoutMs, breakSeen_,
                                 [this](bool) { checkSize(); });
  if (result == kEndOfInput) inputGone_ = outputDead_ = true;
  return result;
}

void ConsoleBackend::takeKeys(std::vector<Key>& out) {
  moveKeys(keys_, out);
}

bool ConsoleBackend::takeBreakRequest() {
  return takeBreak(host_, breakSeen_);
}

// ---------------------------------------------------------------------------------------

PipedBackend::PipedBackend(Host& host, bool inputIsConsole, bool outputIsConsole)
    : host_(host),
      inputIsConsole_(inputIsConsole),
      outputIsConsole_(outputIsConsole),
      output_([this](const char* data, std::size_t size) { return write(data, size); }) {}

int PipedBackend::write(const char* data, std::size_t size) {
  // A console that is going away takes nothing more; the closing ends the program.
  if (host_.closing()) return 0;
  const std::string_view text(data, size);
  const uint32_t error =
      outputIsConsole_ ? host_.writeConsole(toUtf16(text)) : host_.writeFile(text);
  return linuxErrno(error);
}

void PipedBackend::start(Screen& screen) {
  breakSeen_ = false;
  lastByte_ = -1;
  inputError_ = 0;
  keys_.clear();
  if (inputIsConsole_) {
    // Keys one by one and without echo; Ctrl-C stays the console's break, as SIGINT on Linux.
    modes_.change(host_, Stream::Input, 0, kKeyModeOff);
    host_.armEmergency(modes_.saved());
  }
  output_.start(screen);
}

WriteResult PipedBackend::takeWriteFailure() {
  return {output_.takeFailure(), host_.closing()};
}

WriteResult PipedBackend::flush(const Screen& screen, FlushReason why) {
  return {output_.flush(screen, why), host_.closing()};
}

WriteResult PipedBackend::finish(const Screen& screen, int) {
  modes_.restore(host_);
  host_.disarmEmergency();
  return {output_.finish(screen), host_.closing()};
}

int PipedBackend::readConsoleKeys(int timeoutMs) {
  return waitForKeys(host_, translator_, records_, keys_, timeoutMs, breakSeen_, [](bool) {});
}

int PipedBackend::readByte(int timeoutMs) {
  if (inputIsConsole_) return readConsoleKeys(timeoutMs);
  for (;;) {
    uint32_t error = 0;
    const int byte = host_.readByte(timeoutMs, &error);
    if (byte == kEndOfInput) inputError_ = linuxErrno(error);
    if (byte < 0) return byte;
    if (const int key = lineEndAsEnter(byte, lastByte_); key != kNoByte) return key;
  }
}

void PipedBackend::takeKeys(std::vector<Key>& out) {
  moveKeys(keys_, out);
}

bool PipedBackend::takeBreakRequest() {
  return takeBreak(host_, breakSeen_);
}

}  // namespace con::win32
