#include "kvlog/paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "console/files.h"
#include "console/testing/fake_files.h"
#include "console/testing/headless.h"
#include "console/testing/support.h"
#include "kvlog/kvlog.h"
#include "kvlog/load.h"

namespace kvlog {
namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.addFile("/KV/LOG.KV", "log");
    fs.addFile("/home/op/kv/log.kv", "log");
    fs.addFile("examples/kv/LOG.KV", "log");
    fs.addFile("/mixed/Log.Kv", "second in byte order");
    fs.addFile("/mixed/LOG.kv", "first in byte order");
    fs.addFile("/both/KV", "exact");
    fs.addFile("/both/Kv", "folded");
    fs.addDirectory("/data/LOG.KV");
    fs.addNode("/dev/zero", con::FileType::CharDevice);
    fs.addNode("/fifo/LOG.KV", con::FileType::Fifo);
    fs.addSymlink("/link/LOG.KV", "/KV/LOG.KV");
    fs.addFile("/home/K\xc3\xb6ln/log.kv", "a directory named in UTF-8");
    fs.addFile("/home/été/log.kv", "in small letters");
    fs.addFile("/home/ÉTÉé/log.kv", "in both");
    fs.addFile("/home/Łódź/log.kv", "letters that the PC set lacks");
    fs.addFile("/home/K\xf6ln/log.kv", "in Latin-1");
  }
  // openLog on the fake, as the program would call it.
  int openOnFake(const std::string& path, int* handle) {
    con::HeadlessBackend backend(false);
    int error = -1;
    con::run(
        backend,
        [&] {
          error = openLog(path, handle);
          return 0;
        },
        con::testing::platformOf(&fs));
    return error;
  }

  con::FakeFileSystem fs;
};

TEST_F(PathsTest, ResolvesDosStylePaths) {
  struct Case {
    const char* path;
    const char* resolved;  // nullptr: not found
  };
  const Case cases[] = {
      {"/KV/LOG.KV", "/KV/LOG.KV"},                      // exact
      {"/HOME/OP/KV\\LOG.KV", "/home/op/kv/log.kv"},     // other case, both separators
      {"\\HOME\\OP\\KV\\LOG.KV", "/home/op/kv/log.kv"},  // a leading backslash is the root
      {"C:\\KV\\LOG.KV", "/KV/LOG.KV"},                  // the drive goes
      {"c:/KV/LOG.KV", "/KV/LOG.KV"},                    //
      {"C:\\KV\\\\LOG.KV", "/KV/LOG.KV"},                // empty components are skipped
      {"EXAMPLES/KV\\LOG.KV", "examples/kv/LOG.KV"},     // relative
      {"C:EXAMPLES\\KV\\LOG.KV", "examples/kv/LOG.KV"},  // relative after a drive
      {"/MIXED/LOG.KV", "/mixed/LOG.kv"},                // the first match in byte order
      {"/BOTH/KV", "/both/KV"},                          // an exact name before a folded one
      {"/LINK/LOG.KV", "/link/LOG.KV"},                  //
      {"/KV/MISSING.KV", nullptr},                       //
      {"/NOWHERE/LOG.KV", nullptr},                      //
      {"/KV/LOG.KV/MORE", nullptr},                      // a file is no directory
      {"/home/op/kv/log.kv", "/home/op/kv/log.kv"},      // exact lower case
      {"/HOME/op/KV/LOG.KV", "/home/op/kv/log.kv"},      //
      // A typed (or KVDIR's) o-umlaut is code 148 on screen, which upcaseChar makes 153.
      {"/HOME/K\x99LN/LOG.KV", "/home/K\xc3\xb6ln/log.kv"},
      {"/HOME/\x90T\x90/LOG.KV", "/home/été/log.kv"},
      {"/HOME/\x90T\x90\x90/LOG.KV", "/home/ÉTÉé/log.kv"},
      // L-stroke and z-acute are not on screen: their UTF-8 bytes stay, and are not upcased.
      {"/HOME/\xc5\x81\xa2"
       "D\xc5\xba/LOG.KV",
       "/home/Łódź/log.kv"},
      {"/HOME/K\xf6LN/LOG.KV", "/home/K\xf6ln/log.kv"},  // Latin-1, not UTF-8
  };
  for (const Case& c : cases) {
    std::string resolved;
    const int error = resolveLogPath(fs, c.path, &resolved);
    if (c.resolved) {
      EXPECT_EQ(error, 0) << c.path;
      EXPECT_EQ(resolved, c.resolved) << c.path;
    } else {
      EXPECT_NE(error, 0) << c.path;
    }
  }
}

TEST_F(PathsTest, OnlyARegularFileIsALog) {
  struct Case {
    const char* path;
    bool opens;
  };
  const Case cases[] = {
      {"C:\\KV\\LOG.KV", true}, {"/LINK/LOG.KV", true},  {"/DATA/LOG.KV", false},
      {"/DEV/ZERO", false},     {"/FIFO/LOG.KV", false}, {"/KV/MISSING.KV", false},
      {"/DATA", false},         {"C:\\", false},         {"", false},
  };
  for (const Case& c : cases) {
    int handle = -1;
    const int error = openOnFake(c.path, &handle);
    EXPECT_EQ(error == 0, c.opens) << c.path;
    if (error == 0) {
      EXPECT_GE(handle, 0);
      fs.close(handle);
    }
  }
  // A NUL cannot reach the host: the path must not be taken as the part before it.
  int handle = -1;
  EXPECT_NE(openOnFake(std::string("/KV/LOG.KV\0X", 12), &handle), 0);
  EXPECT_EQ(fs.openHandles(), 0);
}

}  // namespace
}  // namespace kvlog
