// The coding pass: the password, the input and output files, the block loop with its
// progress figure, and the error stop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

#include "console/console.h"
#include "console/cp437.h"
#include "console/files.h"
#include "tinlock/tinlock.h"

namespace tinlock {
namespace {

using con::writeLine;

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
    const con::PathRules rules = fs.pathRules();
    current =
        con::isAbsolutePath(target, rules) ? target : con::directoryPart(current, rules) + target;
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
// written as a new file beside it, which takes the output's name only once the pass has
// succeeded, so that an error stop, a break or a kill leaves no partial output; anything
// else is written in place. The new file has no name while it is written where the system
// offers that, else a hidden one that every end of the program removes.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() {
    closeHandle();
    forgetTemporary(true);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void open(const std::string& name) {
    con::FileInfo info;
    const int missing = fs_.info(name, true, &info);
    if (missing != 0 && missing != ENOENT) errorStop(missing, ErrorSite::OpenOutput);
    const bool exists = missing == 0;
    if (exists) {
      // Probe as a plain create would find it: a file we may not write stays an error, and a
      // FIFO waits for its reader.
      if (const int error = fs_.openWaiting(name, true, &handle_)) {
        errorStop(error, ErrorSite::OpenOutput);
      }
      open_ = true;
    }
    target_ = finalTarget(fs_, name);
    directory_ = con::directoryPart(target_, fs_.pathRules());
    if (con::nameTooLong(std::string_view(target_).substr(directory_.size()), fs_.pathRules())) {
      errorStop(con::kNameTooLong, ErrorSite::OpenOutput);
    }
    const bool replaceable = info.type == con::FileType::Regular && info.links == 1 &&
                             fs_.directoryWritable(directory_.empty() ? "." : directory_);
    if (exists && !replaceable) {
      inPlace_ = true;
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
    replacing_ = exists;
    createNew(exists ? info.mode : 0666);
    // Owner and group are kept where the system allows; the data is what matters.
    if (exists) fs_.setOwnerAndMode(handle_, info.uid, info.gid, info.mode);
  }

  // Writes some of data, as much as the system takes at once; taking nothing is a full disk.
  std::size_t writeSome(const uint8_t* data, std::size_t size) {
    std::size_t put = 0;
    const int error = fs_.write(handle_, data, size, &put);
    if (error != 0 || put == 0) errorStop(error != 0 ? error : ENOSPC, ErrorSite::WriteBlock);
    return put;
  }

  // The data is complete: on the disk where it replaces an old output (a power cut after the
  // rename must not leave an empty file), and closed unless it has still to be named.
  void complete() {
    if (replacing_) syncData();
    if (unnamed_) return;
    open_ = false;
    if (const int error = fs_.close(handle_)) errorStop(error, ErrorSite::CloseOutput);
  }

  // The new file takes the output's name.
  void commit() {
    if (inPlace_) return;
    if (unnamed_ && !replacing_) {
      const int error = fs_.link(handle_, target_);
      if (error == 0) {
        // Should the close fail after all, the new output goes again.
        temporary_ = target_;
        closeNamed();
        temporary_.clear();
        return;
      }
      if (error != EEXIST) errorStop(error, ErrorSite::RenameOutput);
      // The name was taken during the pass: that file is replaced as an existing output.
      syncData();
    }
    if (unnamed_) {
      linkTemporary();
      closeNamed();
    }
    if (const int error = fs_.rename(temporary_, target_)) {
      errorStop(error, ErrorSite::RenameOutput);
    }
    forgetTemporary(false);
  }

 private:
  void closeHandle() {
    if (open_) fs_.close(handle_);
    open_ = false;
  }
  void closeNamed() {
    open_ = false;
    if (const int error = fs_.close(handle_)) errorStop(error, ErrorSite::CloseOutput);
  }
  void syncData() {
    if (const int error = fs_.sync(handle_)) errorStop(error, ErrorSite::CloseOutput);
  }
  // The name, if any, that the new file has beside the output: removed at an early end.
  void forgetTemporary(bool remove) {
    if (temporary_.empty()) return;
    if (remove) fs_.remove(temporary_);
    fs_.removeOnCrash("");
    temporary_.clear();
  }

  void createNew(uint32_t mode) {
    if (fs_.createUnnamed(directory_, mode & 07777, &handle_) == 0) {
      open_ = unnamed_ = true;
      return;
    }
    for (int attempt = 0;; ++attempt) {
      useTemporaryName();
      const int error = fs_.create(temporary_, mode & 07777, true, &handle_);
      if (error == 0) {
        open_ = true;
        return;
      }
      forgetTemporary(false);
      if (error != EEXIST || attempt == 100) errorStop(error, ErrorSite::OpenOutput);
    }
  }
  // The finished unnamed file under a fresh hidden name, for the rename over the output.
  void linkTemporary() {
    for (int attempt = 0;; ++attempt) {
      useTemporaryName();
      const int error = fs_.link(handle_, temporary_);
      if (error == 0) return;
      forgetTemporary(false);
      if (error != EEXIST || attempt == 100) errorStop(error, ErrorSite::RenameOutput);
    }
  }
  // A fresh random name beside the output, which a crash removes from before it exists.
  void useTemporaryName() {
    std::random_device entropy;
    char name[32];
    std::snprintf(name, sizeof name, ".tinlock-%08x.tmp", static_cast<unsigned>(entropy()));
    temporary_ = directory_ + name;
    fs_.removeOnCrash(temporary_);
  }

  con::FileSystem& fs_ = con::fileSystem();
  con::FileHandle handle_ = -1;
  bool open_ = false;
  bool inPlace_ = false;    // a pipe, a device, a shared file
  bool unnamed_ = false;    // the new file has no name until commit
  bool replacing_ = false;  // an existing output is replaced
  std::string target_;      // the file that finally holds the output
  std::string directory_;   // target_'s directory part: "", or ending in a separator
  std::string temporary_;   // the new file's name beside the output, while it has one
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
  constexpr std::align_val_t kPage{4096};
  struct Free {
    void operator()(uint8_t* p) const { ::operator delete[](p, kPage); }
  };
  const std::unique_ptr<uint8_t, Free> buffer(
      static_cast<uint8_t*>(::operator new[](kChunkSize, kPage, std::nothrow)));
  if (!buffer) errorStop(ENOMEM, ErrorSite::ReadBlock);
  // A block's figure is shown once its bytes are written, never ahead of the output.
  uint64_t written = 0;
  for (;;) {
    const std::size_t got = input.read(buffer.get(), kChunkSize);
    if (got == 0) break;
    codeBytes(buffer.get(), got, tl.GeneratorState, mode);
    for (std::size_t done = 0; done < got;) {
      const std::size_t put = output.writeSome(buffer.get() + done, got - done);
      done += put;
      const uint64_t whole = written / kBlockSize;
      written += put;
      for (uint64_t b = whole; b < written / kBlockSize; ++b) countBlock();
    }
    con::checkBreak();
  }
  // The short last block, all written now, and the empty read that ended the file.
  if (written % kBlockSize != 0) countBlock();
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
