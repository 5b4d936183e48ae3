// Runs of tinlock on the headless console for the unit tests, and the look of their ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "tinlock/output_file.h"
#include "tinlock/tinlock.h"

namespace tinlock::fixtures {

// One run with keys typed on a console that behaves as a pipe; files nullptr is the real
// file system. recordFlushes keeps every screen the run flushed.
inline con::testing::RunResult runTinlock(const std::vector<std::string>& args,
                                          const std::string& keys, con::FileSystem* files,
                                          bool recordFlushes = false) {
  con::HeadlessBackend backend(false);
  backend.recordFlushes(recordFlushes);
  con::testing::Run run;
  run.args = args;
  run.keys = keys;
  run.files = files;
  return con::testing::runProgram(run, tinlockMain, &backend);
}

// The last row of the screen that is not blank.
inline std::string lastLine(const con::Screen& screen) {
  const std::vector<std::string> rows = con::testing::screenText(screen);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!row->empty()) return *row;
  }
  return "";
}

// The real file system, in a directory of its own.
class RealFiles : public ::testing::Test, public con::testing::TempDir {
 protected:
  RealFiles() : TempDir("tinlock-test") {}
};

// The real file system with every call passed on: a test's subclass overrides the calls it
// interferes with, and calls these for the real work.
class PassedOnFiles : public con::FileSystem {
 public:
  int openRead(const std::string& path, con::FileHandle* out) override {
    return real_->openRead(path, out);
  }
  int openWrite(const std::string& path, con::FileHandle* out) override {
    return real_->openWrite(path, out);
  }
  int openWaiting(const std::string& path, bool forWriting, con::FileHandle* out) override {
    return real_->openWaiting(path, forWriting, out);
  }
  int create(const std::string& path, uint32_t mode, bool exclusive,
             con::FileHandle* out) override {
    return real_->create(path, mode, exclusive, out);
  }
  int createUnnamed(const std::string& directory, uint32_t mode, con::FileHandle* out) override {
    return real_->createUnnamed(directory, mode, out);
  }
  int link(con::FileHandle file, const std::string& path) override {
    return real_->link(file, path);
  }
  int info(const std::string& path, bool followLinks, con::FileInfo* out) override {
    return real_->info(path, followLinks, out);
  }
  int infoOf(con::FileHandle file, con::FileInfo* out) override { return real_->infoOf(file, out); }
  int read(con::FileHandle file, void* buffer, std::size_t size, std::size_t* got) override {
    return real_->read(file, buffer, size, got);
  }
  int write(con::FileHandle file, const void* buffer, std::size_t size, std::size_t* put) override {
    return real_->write(file, buffer, size, put);
  }
  int sync(con::FileHandle file) override { return real_->sync(file); }
  int setOwnerAndMode(con::FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) override {
    return real_->setOwnerAndMode(file, uid, gid, mode);
  }
  int close(con::FileHandle file) override { return real_->close(file); }
  int remove(const std::string& path) override { return real_->remove(path); }
  int rename(const std::string& from, const std::string& to) override {
    return real_->rename(from, to);
  }
  int listDirectory(const std::string& path, std::vector<std::string>* names) override {
    return real_->listDirectory(path, names);
  }
  int readLink(const std::string& path, std::string* target) override {
    return real_->readLink(path, target);
  }
  bool directoryWritable(const std::string& path) override {
    return real_->directoryWritable(path);
  }
  con::PathRules pathRules() const override { return real_->pathRules(); }
  void removeOnCrash(const std::string& path) override { real_->removeOnCrash(path); }

 private:
  std::unique_ptr<con::FileSystem> real_ = con::realFileSystem(nullptr);
};

// What a pass does with its output, without the input and the coding: data written in the
// pass's chunks, then completed and named. Run as the program runs, so that a failure is the
// error stop with its exit code and line; files nullptr is the real file system.
inline con::testing::RunResult writeOutput(const std::string& name, const std::string& data,
                                           con::FileSystem* files) {
  con::HeadlessBackend backend(false);
  backend.recordFlushes(false);
  con::testing::Run run;
  run.files = files;
  const auto program = [&](const std::vector<std::string>&) {
    OutputFile output;
    output.open(name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t chunk = std::min(kChunkSize, data.size() - at);
      for (std::size_t done = 0; done < chunk;) {
        done += output.writeSome(bytes + at + done, chunk - done);
      }
      at += chunk;
    }
    output.complete();
    output.commit();
    return 0;
  };
  return con::testing::runProgram(run, program, &backend);
}

}  // namespace tinlock::fixtures
