// The coding pass: the password, the input and output files, the block loop with its
// progress figure, and the error stop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

constexpr std::size_t kNameMax = 255;

using con::writeLine;

// "dir/" of "dir/name", "" for a bare name.
std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path finally names, through any chain of symbolic links.
std::string finalTarget(con::FileSystem& fs, const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    con::FileInfo info;
    std::string target;
    if (fs.info(current, false, &info) != 0 || info.type != con::FileType::Symlink ||
        fs.readLink(current, &target) != 0 || target.empty()) {
      return current;
    }
    current = target[0] == '/' ? target : directoryPart(current) + target;
  }
  return current;
}

// The input file, closed when the pass ends early.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile() {
    if (open_) fs_.close(handle_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  void open(const std::string& name) {
    if (const int error = fs_.openRead(name, &handle_)) errorStop(error, ErrorSite::OpenInput);
    open_ = true;
  }
  uint64_t size() {
    con::FileInfo info;
    if (const int error = fs_.infoOf(handle_, &info)) errorStop(error, ErrorSite::InputSize);
    return info.size;
  }
  std::size_t read(uint8_t* buffer, std::size_t size) {
    std::size_t got = 0;
    if (const int error = fs_.read(handle_, buffer, size, &got)) {
      errorStop(error, ErrorSite::ReadBlock);
    }
    return got;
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

// The output file. A new file, or a regular file with one link in a writable directory, is
// written as a temporary file beside it and renamed over it once the pass has succeeded, so
// that an error stop or a break leaves no partial output; anything else is written in place.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() {
    closeHandle();
    if (!temporary_.empty()) fs_.remove(temporary_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(const std::string& name) {
    con::FileInfo info;
    const int missing = fs_.info(name, true, &info);
    if (missing != 0 && missing != ENOENT) errorStop(missing, ErrorSite::OpenOutput);
    const bool exists = missing == 0;
    if (exists) {
      // Probe as a plain create would find it: a file we may not write stays an error.
      if (const int error = fs_.openWrite(name, &handle_)) errorStop(error, ErrorSite::OpenOutput);
      open_ = true;
    }
    target_ = finalTarget(fs_, name);
    const std::string directory = directoryPart(target_);
    if (target_.size() - directory.size() > kNameMax) {
      errorStop(ENAMETOOLONG, ErrorSite::OpenOutput);
    }
    const bool replaceable = info.type == con::FileType::Regular && info.links == 1 &&
                             fs_.directoryWritable(directory.empty() ? "." : directory);
    if (exists && !replaceable) {
      // A pipe, a device or a terminal takes the probe's handle as it is; a shared regular
      // file is emptied as a plain create does.
      if (info.type == con::FileType::Regular) {
        closeHandle();
        if (const int error = fs_.create(name, 0666, false, &handle_)) {
          errorStop(error, ErrorSite::OpenOutput);
        }
        open_ = true;
      }
      return;
    }
    closeHandle();
    createTemporary(directory, exists ? info.mode : 0666);
    // Owner and group are kept where the system allows; the data is what matters.
    if (exists) fs_.setOwnerAndMode(handle_, info.uid, info.gid, info.mode);
  }

  // Writes all of it: a short write is retried for the rest.
  void write(const uint8_t* data, std::size_t size) {
    while (size > 0) {
      std::size_t put = 0;
      const int error = fs_.write(handle_, data, size, &put);
      if (error != 0 || put == 0) errorStop(error != 0 ? error : ENOSPC, ErrorSite::WriteBlock);
      data += put;
      size -= put;
    }
  }
  // Closes the file and puts the temporary file in the output's place.
  void finish() {
    open_ = false;
    if (const int error = fs_.close(handle_)) errorStop(error, ErrorSite::CloseOutput);
    if (temporary_.empty()) return;
    // A console that cannot be written stops the pass here, with the old output still whole.
    con::commitOutput();
    if (const int error = fs_.rename(temporary_, target_)) {
      errorStop(error, ErrorSite::RenameOutput);
    }
    temporary_.clear();
  }

 private:
  void closeHandle() {
    if (open_) fs_.close(handle_);
    open_ = false;
  }
  void createTemporary(const std::string& directory, uint32_t mode) {
    std::random_device entropy;
    for (int attempt = 0;; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, ".tinlock-%08x.tmp", static_cast<unsigned>(entropy()));
      const std::string path = directory + name;
      const int error = fs_.create(path, mode & 07777, true, &handle_);
      if (error == 0) {
        open_ = true;
        temporary_ = path;
        return;
      }
      if (error != EEXIST || attempt == 100) errorStop(error, ErrorSite::OpenOutput);
    }
  }

  con::FileSystem& fs_ = con::fileSystem();
  con::FileHandle handle_ = -1;
  bool open_ = false;
  std::string target_;     // the file that finally holds the output
  std::string temporary_;  // while the pass writes a temporary file
};

void showProgress() {
  if (tl.ProgressDivisor <= 0) return;
  const int64_t figure = tl.ProcessedCount / tl.ProgressDivisor;
  if (figure > 100) return;
  con::moveCursor(10, con::cursorRow());
  con::writeInt(figure);
  con::write("%  ");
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
  tl.Mode = mode;
  tl.Password.assign(kPasswordLength, '\0');
  writeLine(encode ? "[Tinderlock] Encoding file, enter max. 26 character password for encoding."
                   : "[Tinderlock] Decoding file, enter password for Decoding.");
  std::string typed;
  do {
    con::write(encode ? "Enter Password : " : "Use Password : ");
    typed = con::readPassword(kPasswordLength);
  } while (typed.empty());
  tl.Password = foldPassword(typed);
  tl.GeneratorState = seedOf(passwordKey());

  const std::string& inputName = tl.Arguments[1];
  InputFile input;
  input.open(inputName);
  tl.InputSize = static_cast<int64_t>(input.size());
  con::write("File: ");
  con::write(con::screenCodes(inputName, con::Lacking::Question));
  con::write("    FileSize : ");
  con::writeInt(tl.InputSize);
  con::writeLineEnd();
  writeLine(encode ? "Encoding" : "Decoding");
  OutputFile output;
  output.open(tl.Arguments[2]);

  tl.ProcessedCount = 0;
  tl.ProgressDivisor = tl.InputSize / 100;
  con::moveCursor(1, con::cursorRow() - 1);
  // Page-aligned: the system copies whole pages into and out of it much faster.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  const std::unique_ptr<uint8_t, Free> buffer(
      static_cast<uint8_t*>(std::aligned_alloc(4096, kChunkSize)));
  if (!buffer) errorStop(ENOMEM, ErrorSite::ReadBlock);
  uint64_t total = 0;
  for (;;) {
    const std::size_t got = input.read(buffer.get(), kChunkSize);
    codeBytes(buffer.get(), got, tl.GeneratorState, mode);
    // The figures of a pass in 5120-byte blocks: one per block begun, and one for the empty
    // read that ends the file.
    const uint64_t blocks = got == 0 ? 1
                                     : (total + got + kBlockSize - 1) / kBlockSize -
                                           (total + kBlockSize - 1) / kBlockSize;
    total += got;
    for (uint64_t b = 0; b < blocks; ++b) {
      tl.ProcessedCount += kBlockSize;
      showProgress();
    }
    output.write(buffer.get(), got);
    con::checkBreak();
    if (got == 0) break;
  }
  input.close();
  output.finish();
  con::moveCursor(10, con::cursorRow());
  writeLine("100%");
}

}  // namespace tinlock
