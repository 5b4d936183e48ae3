// A fake file system that counts the output's writes and can hold them back, and a console
// that checks the progress figure against them: for the tests of the writer thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/pass.h"
#include "tinlock/tinlock.h"

namespace tinlock::fixtures {

// The output's writes counted, and held back: unless lagBehindReads is turned off, a write
// waits until the pass has read the chunk after its own (or come to the input's end, or failed
// there), so that the pass runs as far ahead of the output as its buffers let it. Writes take
// at most 100000 bytes a call.
class WatchedFiles : public con::FakeFileSystem {
 public:
  WatchedFiles() { limitWrites(100000); }
  bool lagBehindReads = true;
  // Called before the write that starts at byte `at` of the output, on the writer's thread.
  std::function<void(uint64_t at)> beforeWrite;

  uint64_t written() const { return written_; }

  int read(con::FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    const int error = con::FakeFileSystem::read(file, buffer, size, got);
    {
      const std::lock_guard lock(mutex_);
      read_ += *got;
      if (error != 0 || *got == 0) ended_ = true;
    }
    moved_.notify_all();
    return error;
  }
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    if (lagBehindReads) {
      std::unique_lock lock(mutex_);
      const uint64_t chunkEnd = (written_ / kChunkSize + 1) * kChunkSize;
      // Bounded only so that a pass that never reads on cannot hang the test.
      moved_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_ || read_ > chunkEnd; });
    }
    if (beforeWrite) beforeWrite(written_);
    const int error = con::FakeFileSystem::write(file, buffer, size, put);
    written_ += *put;
    return error;
  }

 private:
  std::mutex mutex_;
  std::condition_variable moved_;
  uint64_t read_ = 0;
  bool ended_ = false;
  std::atomic<uint64_t> written_{0};
};

// A console that checks, at every flush, that the figure it shows stands for blocks whose
// bytes are all written by then; and that gives a Ctrl-Break once `breakRequested` is set.
class WatchingBackend : public con::HeadlessBackend {
 public:
  WatchingBackend(const WatchedFiles& files, int64_t size)
      : HeadlessBackend(false), files_(files), size_(size) {}
  std::atomic<bool> breakRequested{false};
  std::atomic<bool> breakTaken{false};
  int figuresAhead = 0;

  con::WriteResult flush(const con::Screen& screen, con::FlushReason why) override {
    const uint64_t written = files_.written();
    const std::string row = con::testing::rowText(screen, screen.cursorY());
    const std::size_t percent = row.find('%');
    if (row.rfind("Encoding ", 0) == 0 && percent != std::string::npos &&
        written < static_cast<uint64_t>(size_)) {
      const int64_t figure = std::stoll(row.substr(9, percent - 9));
      const int64_t blocksWritten = static_cast<int64_t>(written / 5120);
      if (figure > 5120 * blocksWritten / (size_ / 100)) ++figuresAhead;
    }
    return HeadlessBackend::flush(screen, why);
  }
  bool takeBreakRequest() override {
    if (!breakRequested || breakTaken) return false;
    breakTaken = true;
    return true;
  }

 private:
  const WatchedFiles& files_;
  int64_t size_;
};

inline con::testing::RunResult runWatched(WatchedFiles& files, WatchingBackend& backend) {
  con::testing::Run run;
  run.args = {"C", "in", "out"};
  run.keys = "pw\r";
  run.files = &files;
  return con::testing::runProgram(run, tinlockMain, &backend);
}

}  // namespace tinlock::fixtures
