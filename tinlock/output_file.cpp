// The output file: the new file beside the output (unnamed, or under a hidden name), its
// rename or its copy over the output, the writes in place, and the clean-up of every early end.
#include "tinlock/output_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "console/console.h"
#include "tinlock/pass.h"

namespace tinlock {
namespace {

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

}  // namespace

OutputFile::OutputFile() : fs_(con::fileSystem()) {}

OutputFile::~OutputFile() {
  closeHandle();
  forgetTemporary(true);
}

void OutputFile::open(const std::string& name) {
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
  scratch_ = directory_;
  const bool regular = info.type == con::FileType::Regular;
  const bool replaceable =
      regular && info.links == 1 && fs_.directoryWritable(directory_.empty() ? "." : directory_);
  if (exists && !regular) {
    // A pipe, a device or a terminal takes the probe's handle as it is.
    inPlace_ = true;
    regular_ = false;
    return;
  }
  closeHandle();
  if (exists && !replaceable) {
    // The output keeps its content until the new one is whole, readable by us alone meanwhile.
    copyOver_ = true;
    scratch_ = scratchDirectory();
    createNew(0600);
    return;
  }
  replacing_ = exists;
  createNew(exists ? info.mode : 0666);
  // Owner and group are kept where the system allows; the data is what matters.
  if (exists) fs_.setOwnerAndMode(handle_, info.uid, info.gid, info.mode);
}

std::size_t OutputFile::writeSome(const uint8_t* data, std::size_t size) {
  std::size_t put = 0;
  if (const int error = tryWrite(data, size, &put)) errorStop(error, ErrorSite::WriteBlock);
  return put;
}

int OutputFile::tryWrite(const uint8_t* data, std::size_t size, std::size_t* put) {
  const int error = fs_.write(handle_, data, size, put);
  if (error == 0 && *put > 0) return 0;
  *put = 0;
  return error != 0 ? error : ENOSPC;
}

void OutputFile::complete() {
  if (replacing_ || copyOver_) syncData();
  if (!unnamed_) closeNamed();
}

void OutputFile::commit() {
  if (inPlace_) return;
  if (copyOver_) {
    copyOver();
    return;
  }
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

void OutputFile::closeHandle() {
  if (open_) fs_.close(handle_);
  open_ = false;
}

void OutputFile::closeNamed() {
  open_ = false;
  if (const int error = fs_.close(handle_)) errorStop(error, ErrorSite::CloseOutput);
}

void OutputFile::syncData() {
  if (const int error = fs_.sync(handle_)) errorStop(error, ErrorSite::CloseOutput);
}

// The name, if any, that the new file has beside the output: removed at an early end.
void OutputFile::forgetTemporary(bool remove) {
  if (temporary_.empty()) return;
  if (remove) fs_.remove(temporary_);
  fs_.removeOnCrash("");
  temporary_.clear();
}

// make() under fresh hidden names until one is not taken.
template <class Make>
void OutputFile::underTemporaryName(ErrorSite site, Make make) {
  for (int attempt = 0;; ++attempt) {
    useTemporaryName();
    const int error = make();
    if (error == 0) return;
    forgetTemporary(false);
    if (error != EEXIST || attempt == 100) errorStop(error, site);
  }
}

void OutputFile::createNew(uint32_t mode) {
  if (fs_.createUnnamed(scratch_, mode & 07777, &handle_) == 0) {
    open_ = unnamed_ = true;
    return;
  }
  underTemporaryName(ErrorSite::OpenOutput,
                     [&] { return fs_.create(temporary_, mode & 07777, true, &handle_); });
  open_ = true;
}

// The finished unnamed file under a fresh hidden name, for the rename over the output.
void OutputFile::linkTemporary() {
  underTemporaryName(ErrorSite::RenameOutput, [&] { return fs_.link(handle_, temporary_); });
}

// A fresh random name for the new file, which a crash removes from before it exists.
void OutputFile::useTemporaryName() {
  std::random_device entropy;
  char name[32];
  std::snprintf(name, sizeof name, ".tinlock-%08x.tmp", static_cast<unsigned>(entropy()));
  temporary_ = scratch_ + name;
  fs_.removeOnCrash(temporary_);
}

// Where a file that is copied over the output is coded: beside it where we may write, else
// the system's place for temporary files.
std::string OutputFile::scratchDirectory() {
  if (fs_.directoryWritable(directory_.empty() ? "." : directory_)) return directory_;
  const con::PathRules rules = fs_.pathRules();
  std::string directory = con::environment(rules.windows ? "TEMP" : "TMPDIR");
  if (directory.empty() && rules.windows) directory = con::environment("TMP");
  if (directory.empty()) directory = rules.windows ? directory_ : "/tmp";
  if (!directory.empty() && !con::isPathSeparator(directory.back(), rules)) {
    directory += rules.windows ? '\\' : '/';
  }
  return directory;
}

// The whole new file over the output, in place: the one step that can leave it partial.
void OutputFile::copyOver() {
  if (unnamed_) {
    linkTemporary();
    closeNamed();
  }
  // Windows opens no file that is marked to go at its close: the mark goes for the copy.
  if (fs_.pathRules().windows) fs_.removeOnCrash("");
  struct Source {
    con::FileSystem& fs;
    con::FileHandle handle = -1;
    ~Source() {
      if (handle >= 0) fs.close(handle);
    }
  } source{fs_};
  if (const int error = fs_.openRead(temporary_, &source.handle)) {
    source.handle = -1;
    errorStop(error, ErrorSite::CopyOutput);
  }
  std::vector<uint8_t> buffer(kChunkSize);
  const auto readSome = [&] {
    std::size_t got = 0;
    if (const int error = fs_.read(source.handle, buffer.data(), buffer.size(), &got)) {
      errorStop(error, ErrorSite::CopyOutput);
    }
    return got;
  };
  // The output is emptied only once the new file has been read from.
  std::size_t got = readSome();
  if (const int error = fs_.create(target_, 0666, false, &handle_)) {
    errorStop(error, ErrorSite::CopyOutput);
  }
  open_ = true;
  for (; got != 0; got = readSome()) {
    for (std::size_t done = 0; done < got;) {
      std::size_t put = 0;
      if (const int error = tryWrite(buffer.data() + done, got - done, &put)) {
        errorStop(error, ErrorSite::CopyOutput);
      }
      done += put;
    }
  }
  fs_.close(source.handle);
  source.handle = -1;
  syncData();
  closeNamed();
  forgetTemporary(true);
}

}  // namespace tinlock
