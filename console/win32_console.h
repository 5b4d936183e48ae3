// The console on Windows: the Windows console with virtual-terminal processing, and the piped
// backend where standard input or output is no console. Both reach the system only through a
// Host, the few calls they make on the standard handles, so that they are built and tested on
// every system with a fake; win32_host.cpp gives the real one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/keys.h"
#include "console/painter.h"
#include "console/piped_output.h"
#include "console/screen.h"
#include "console/win32_keys.h"

namespace con::win32 {

// Console mode bits (the values of <wincon.h>).
namespace mode {
constexpr uint32_t kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004;
constexpr uint32_t kWindowInput = 0x0008, kVirtualTerminalInput = 0x0200;
constexpr uint32_t kProcessedOutput = 0x0001, kVirtualTerminalProcessing = 0x0004;
constexpr uint32_t kDisableNewlineAutoReturn = 0x0008;
}  // namespace mode

enum class Stream : uint8_t { Input, Output };

// The console modes as a program found them, for every way out to put back.
struct SavedModes {
  bool haveInput = false, haveOutput = false;
  uint32_t input = 0, output = 0;
  bool resetScreen = false;  // write the default pen, the cursor shown and a line end too
};

class Host {
 public:
  virtual ~Host() = default;

  // GetConsoleMode and SetConsoleMode on standard input or output.
  virtual bool getMode(Stream stream, uint32_t* mode) = 0;
  virtual bool setMode(Stream stream, uint32_t mode) = 0;
  // The visible window of the console output (srWindow of GetConsoleScreenBufferInfo).
  virtual bool windowSize(int* columns, int* lines) = 0;
  // All of text on the console output (WriteConsoleW); 0 or the Windows error.
  virtual uint32_t writeConsole(std::u16string_view text) = 0;
  // All of data on a standard output that is no console (WriteFile); 0 or the Windows error.
  virtual uint32_t writeFile(std::string_view data) = 0;
  // Waits at most timeoutMs (-1: without limit) for console input or a wake-up (a Ctrl-Break,
  // the window closing) and appends the records waiting (ReadConsoleInputW); false when the
  // console input is gone.
  virtual bool readRecords(int timeoutMs, std::vector<InputRecord>& out) = 0;
  // The next byte of a standard input that is no console, from the reader thread, waiting at
  // most timeoutMs: 0-255, kNoByte (also on a wake-up) or kEndOfInput; then *error is the
  // Windows error of the read, 0 at the input's end.
  virtual int readByte(int timeoutMs, uint32_t* error) = 0;
  virtual int64_t nowMs() = 0;
  // Waits ms milliseconds; a wake-up cuts it short.
  virtual void sleepMs(int ms) = 0;
  // A Ctrl-Break (CTRL_BREAK_EVENT, or the CTRL_C_EVENT of processed input) since the last call.
  virtual bool takeBreak() = 0;
  // The console window is being closed, or the user logs off, or the system shuts down.
  virtual bool closing() = 0;
  // What a crash or a forced end puts back, until disarmed.
  virtual void armEmergency(const SavedModes& saved) = 0;
  virtual void disarmEmergency() = 0;
};

// The real calls (built on Windows only).
Host& systemHost();
// All of data on standard output (1) or standard error (2): UTF-16 to a console, the bytes
// to anything else; 0 or the Windows error.
uint32_t writeStandardHandle(int stream, std::string_view data);

// Console modes changed bit by bit from what was found, so that Quick Edit, the extended flags
// and whatever else the user chose stay, and each put back on the way out.
class ConsoleModes {
 public:
  // Sets `on` and clears `off` in the stream's mode; false when the console refuses.
  bool change(Host& host, Stream stream, uint32_t on, uint32_t off);
  void restore(Host& host);
  const SavedModes& saved() const { return saved_; }

 private:
  SavedModes saved_;
};

// The one line a console without virtual-terminal processing gets before the program ends.
extern const std::string_view kLegacyConsoleLine;

// Both handles are the console: the screen drawn with virtual-terminal sequences in UTF-16,
// keys from the input records.
class ConsoleBackend : public Backend, private ScrollObserver {
 public:
  explicit ConsoleBackend(Host& host);

  // A console without virtual-terminal processing gets its one line here, and the program
  // ends with 1 before it starts.
  void start(Screen& screen) override;
  WriteResult flush(const Screen& screen, FlushReason why) override;
  WriteResult finish(const Screen& screen, int exitCode) override;
  WriteResult takeWriteFailure() override;
  int readByte(int timeoutMs) override;
  void takeKeys(std::vector<Key>& out) override;
  bool interactive() const override { return true; }
  int64_t nowMs() override { return host_.nowMs(); }
  void sleepMs(int ms) override { host_.sleepMs(ms); }
  bool takeBreakRequest() override;
  int endOfInputExitCode() const override { return kHangUpExitCode; }
  bool screenHidden() const override { return painter_.showsNotice(); }

 private:
  void rowScrolledOut(const Row& row, int y) override;
  void checkSize();
  void send(std::string& bytes);
  void paintNow();
  void restoreModes();

  Host& host_;
  ConsoleModes modes_;
  KeyTranslator translator_;
  TerminalPainter painter_;
  Screen* screen_ = nullptr;
  std::vector<Key> keys_;
  std::vector<InputRecord> records_;
  int columns_ = kScreenColumns, lines_ = kScreenRows;
  bool outputDead_ = false;
  bool inputGone_ = false;
  bool breakSeen_ = false;
  WriteResult failure_;  // until it is told
  int64_t lastWriteMs_ = -1;
};

// Standard input or output (or both) is no console: plain text out, as on Linux, and keys from
// a pipe or a file read by the reader thread, or from the console's records.
class PipedBackend : public Backend {
 public:
  PipedBackend(Host& host, bool inputIsConsole, bool outputIsConsole);

  void start(Screen& screen) override;
  WriteResult flush(const Screen& screen, FlushReason why) override;
  WriteResult finish(const Screen& screen, int exitCode) override;
  WriteResult takeWriteFailure() override;
  int readByte(int timeoutMs) override;
  void takeKeys(std::vector<Key>& out) override;
  bool interactive() const override { return inputIsConsole_; }
  int64_t nowMs() override { return host_.nowMs(); }
  void sleepMs(int ms) override { host_.sleepMs(ms); }
  bool takeBreakRequest() override;
  int inputError() const override { return inputError_; }
  int endOfInputExitCode() const override { return inputIsConsole_ ? kHangUpExitCode : 255; }

 private:
  int readConsoleKeys(int timeoutMs);
  int write(const char* data, std::size_t size);

  Host& host_;
  bool inputIsConsole_, outputIsConsole_;
  ConsoleModes modes_;
  KeyTranslator translator_;
  std::vector<Key> keys_;
  std::vector<InputRecord> records_;
  bool breakSeen_ = false;
  int lastByte_ = -1;
  int inputError_ = 0;
  PipedOutput output_;
};

}  // namespace con::win32
