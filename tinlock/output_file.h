// The output file of a pass. A new file, or a regular file with one link in a writable
// directory, is written as a new file beside it, which takes the output's name only once the
// pass has succeeded, so that an error stop, a break or a kill leaves no partial output. A
// regular file that cannot be replaced so (a second link, a directory we may not write) is
// coded whole into a new file first, beside it where it can be, else in $TMPDIR or /tmp
// (%TEMP% on Windows), and copied over it in place only then: only a failure of that copy
// can leave it partial. A pipe, a device or a terminal is written in place. The new file has
// no name while it is written where the system offers that, else a hidden one that every end
// of the program removes. A failure is the error stop (pass.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/files.h"
#include "tinlock/pass.h"

namespace tinlock {

class OutputFile {
 public:
  // The output goes through con::fileSystem().
  OutputFile();
  // An output that was not committed goes, and an old one stays as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output that name leads to (through symbolic links) for the pass.
  void open(const std::string& name);
  // Writes some of data, as much as the system takes at once; taking nothing is a full disk.
  std::size_t writeSome(const uint8_t* data, std::size_t size);
  // As writeSome, but the error number is returned (*put is then 0) instead of stopping: for
  // a thread other than the console's.
  int tryWrite(const uint8_t* data, std::size_t size, std::size_t* put);
  // A regular file, whose writes end without waiting for a reader as a pipe's may.
  bool isRegularFile() const { return regular_; }
  // The data is complete: on the disk where it replaces an old output (a power cut after the
  // rename must not leave an empty file), and closed unless it has still to be named.
  void complete();
  // The new file takes the output's name, or is copied over the output.
  void commit();

 private:
  void closeHandle();
  void closeNamed();
  void syncData();
  void forgetTemporary(bool remove);
  void createNew(uint32_t mode);
  void linkTemporary();
  void useTemporaryName();
  std::string scratchDirectory();
  void copyOver();
  template <class Make>
  void underTemporaryName(ErrorSite site, Make make);

  con::FileSystem& fs_;
  con::FileHandle handle_ = -1;
  bool open_ = false;
  bool inPlace_ = false;    // a pipe, a device, a terminal
  bool copyOver_ = false;   // a regular file that the new file is copied over at the end
  bool unnamed_ = false;    // the new file has no name until commit
  bool replacing_ = false;  // an existing output is replaced
  bool regular_ = true;     // not a pipe, a device or a terminal
  std::string target_;      // the file that finally holds the output
  std::string directory_;   // target_'s directory part: "", or ending in a separator
  std::string scratch_;     // where the new file is made: "", or ending in a separator
  std::string temporary_;   // the new file's name, while it has one
};

}  // namespace tinlock
