// The coding pass: the password, the input and output files, the block loop with its
// progress figure, and the error stop.
#include "tinlock/pass.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "console/console.h"
#include "console/files.h"
#include "tinlock/cipher.h"
#include "tinlock/encoder.h"
#include "tinlock/kernel.h"
#include "tinlock/output_file.h"
#include "tinlock/write_queue.h"

namespace tinlock {
namespace {

using con::writeLine;

// The input file, closed when the pass ends early.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile() {
    if (open_) fs_.close(handle_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // A FIFO waits here for its writer.
  void open(const std::string& name) {
    if (const int error = fs_.openWaiting(name, false, &handle_)) {
      errorStop(error, ErrorSite::OpenInput);
    }
    open_ = true;
  }
  uint64_t size() {
    con::FileInfo info;
    if (const int error = fs_.infoOf(handle_, &info)) errorStop(error, ErrorSite::InputSize);
    return info.size;
  }
  // 0 or the error number, which the caller stops with once the writes before it are done.
  int read(uint8_t* buffer, std::size_t size, std::size_t* got) {
    return fs_.read(handle_, buffer, size, got);
  }
  void close() {
    open_ = false;
    if (const int error = fs_.close(handle_)) errorStop(error, ErrorSite::CloseInput);
  }

 private:
  con::FileSystem& fs_ = con::fileSystem();
  con::FileHandle handle_ = -1;
  bool open_ = false;
};

// One more 5120-byte block counted, and its figure shown while it is at most 100.
void countBlock() {
  tl.ProcessedCount += kBlockSize;
  if (tl.ProgressDivisor <= 0) return;
  const int64_t figure = tl.ProcessedCount / tl.ProgressDivisor;
  if (figure > 100) return;
  con::moveCursor(10, con::cursorRow());
  con::writeInt(figure);
  con::write("%  ");
}

// The figures of the blocks written so far: a block's figure is shown once its bytes are
// written, never ahead of the output.
struct Progress {
  uint64_t written = 0;

  // total bytes are written now.
  void reach(uint64_t total) {
    for (uint64_t block = written / kBlockSize; block < total / kBlockSize; ++block) countBlock();
    written = total;
  }
};

// The writer thread is looked at this often while the pass waits for it, so that a Ctrl-Break
// is still acted on within the console's 30 ms.
constexpr int kWriterWaitMs = 10;
// Chunks coded ahead of the one being written, and the one being written.
constexpr std::size_t kWriteBuffers = 3;

// What the pass does while it waits for the writer: the figures of the writes done, the error
// stop at a failed one, a Ctrl-Break.
void awaitWriter(const WriteQueue& queue, Progress& progress) {
  const int error = queue.error();
  progress.reach(queue.written());
  if (error != 0) errorStop(error, ErrorSite::WriteBlock);
  con::checkBreak();
}

// Every chunk handed over is written, with its figures, or the pass stops at the write that
// failed.
void finishWrites(WriteQueue& queue, Progress& progress) {
  while (!queue.settled(kWriterWaitMs)) awaitWriter(queue, progress);
  awaitWriter(queue, progress);
}

// The block loop with the writes on the writer thread: the input's next chunk is read and
// coded while the last one is written. A failure stops the pass as it would have in turn: a
// read's only after the writes before it.
void codeOverlapped(InputFile& input, CodeMode mode, WriteQueue& queue, Progress& progress) {
  for (;;) {
    uint8_t* buffer;
    while ((buffer = queue.nextBuffer(kWriterWaitMs)) == nullptr) awaitWriter(queue, progress);
    std::size_t got = 0;
    if (const int error = input.read(buffer, kChunkSize, &got)) {
      finishWrites(queue, progress);
      errorStop(error, ErrorSite::ReadBlock);
    }
    if (got == 0) break;
    codeBytes(buffer, got, tl.GeneratorState, mode);
    queue.submit(got);
    awaitWriter(queue, progress);
  }
  finishWrites(queue, progress);
}

// The block loop on this thread alone: read, code, write. For a pipe or a device, whose write
// may wait for its reader as long as it likes and is then cut short by a Ctrl-Break here; and
// where no second thread can be had.
void codeInline(InputFile& input, OutputFile& output, CodeMode mode, Progress& progress) {
  const PageBuffer buffer = pageBuffer(kChunkSize);
  if (!buffer) errorStop(ENOMEM, ErrorSite::ReadBlock);
  for (;;) {
    std::size_t got = 0;
    if (const int error = input.read(buffer.get(), kChunkSize, &got)) {
      errorStop(error, ErrorSite::ReadBlock);
    }
    if (got == 0) break;
    codeBytes(buffer.get(), got, tl.GeneratorState, mode);
    for (std::size_t done = 0; done < got;) {
      const std::size_t put = output.writeSome(buffer.get() + done, got - done);
      done += put;
      progress.reach(progress.written + put);
    }
    con::checkBreak();
  }
}

// The whole input coded into the output, with the figures of every block written.
void codeBlocks(InputFile& input, OutputFile& output, CodeMode mode, Progress& progress) {
  if (output.isRegularFile()) {
    WriteQueue queue([&output](const uint8_t* data, std::size_t size,
                               std::size_t* put) { return output.tryWrite(data, size, put); },
                     kChunkSize, kWriteBuffers);
    if (queue.start()) {
      codeOverlapped(input, mode, queue, progress);
      return;
    }
  }
  codeInline(input, output, mode, progress);
}

}  // namespace

std::string runtimeErrorLine(int error, ErrorSite site) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.", error,
                static_cast<unsigned>(site));
  return line;
}

void errorStop(int error, ErrorSite site) {
  // The line goes below whatever the cursor's row shows (the progress line, say).
  const con::Screen& screen = con::screen();
  for (const con::Cell& cell : screen.row(screen.cursorY())) {
    if (cell.ch != ' ') {
      con::writeLineEnd();
      break;
    }
  }
  writeLine(runtimeErrorLine(error, site));
  con::exitProgram(error);
}

void codeFile(CodeMode mode) {
  const bool encode = mode == CodeMode::Encode;
  tl.Password.assign(kPasswordLength, '\0');
  writeLine(encode ? "[Tinderlock] Encoding file, enter max. 26 character password for encoding."
                   : "[Tinderlock] Decoding file, enter password for Decoding.");
  std::string typed;
  do {
    con::write(encode ? "Enter Password : " : "Use Password : ");
    con::Unusable unusable;
    typed = con::readPassword(kPasswordLength, &unusable);
    // Coded without a character it holds, the file would not decode with the password given.
    if (unusable != con::Unusable::None) {
      writeLine(unusable == con::Unusable::NotUtf8
                    ? "[Tinderlock Error] The password is not UTF-8 text."
                    : "[Tinderlock Error] The password holds a character the PC set lacks.");
      con::exitProgram(con::kExitError);
    }
  } while (typed.empty());
  tl.Password = foldPassword(typed);
  tl.GeneratorState = seedOf(passwordKey());

  const std::string& inputName = tl.Arguments[1];
  InputFile input;
  input.open(inputName);
  tl.InputSize = static_cast<int64_t>(input.size());
  con::write("File: ");
  con::write(shownName(inputName));
  con::write("    FileSize : ");
  con::writeInt(tl.InputSize);
  con::writeLineEnd();
  writeLine(encode ? "Encoding" : "Decoding");
  OutputFile output;
  output.open(tl.Arguments[2]);

  tl.ProcessedCount = 0;
  tl.ProgressDivisor = tl.InputSize / 100;
  con::moveCursor(1, con::cursorRow() - 1);
  Progress progress;
  codeBlocks(input, output, mode, progress);
  // The short last block, all written now, and the empty read that ended the file.
  if (progress.written % kBlockSize != 0) countBlock();
  countBlock();
  input.close();
  output.complete();
  con::moveCursor(10, con::cursorRow());
  writeLine("100%");
  // A console that cannot be written stops the pass here, with an existing output still whole.
  con::commitOutput();
  output.commit();
}

}  // namespace tinlock
