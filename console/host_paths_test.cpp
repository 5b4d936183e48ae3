/*
 * Checks the path functions as plain string transformations, with no files involved. Windows
 * results are tested on any host because the rules are passed in as a value. Many inputs run under
 * both sets, so that a row shows where the two conventions part.
 */
#include "console/host_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace con {
namespace {

constexpr PathRules kPosix{.windows = false};
constexpr PathRules kWindows{.windows = true};

// One typed path with the root and the remainder expected under each set of rules.
struct RootCase {
  const char* typed;
  const char* posixRoot;
  const char* posixRest;
  const char* windowsRoot;
  const char* windowsRest;
};

TEST(HostPaths, TheRootOfATypedPath) {
  // The share row splits most sharply: Windows takes server and share as the root, while POSIX
  // takes one backslash and leaves the other in the rest. In the last row '1' is no drive letter,
  // so nothing is removed.
  const RootCase cases[] = {
      {"LOG.KV", "", "LOG.KV", "", "LOG.KV"},
      {"\\KV\\LOG.KV", "/", "KV\\LOG.KV", "/", "KV\\LOG.KV"},
      {"C:\\KV\\LOG.KV", "/", "KV\\LOG.KV", "C:/", "KV\\LOG.KV"},
      {"c:/kv", "/", "kv", "c:/", "kv"},
      {"D:LOG.KV", "", "LOG.KV", "D:", "LOG.KV"},
      {"\\\\SHACK\\KV\\LOG.KV", "/", "\\SHACK\\KV\\LOG.KV", "//SHACK/KV/", "LOG.KV"},
      {"1:\\KV", "", "1:\\KV", "", "1:\\KV"},
  };
  for (const RootCase& c : cases) {
    // takeRoot advances the view it is given, so each set of rules needs its own.
    std::string_view posix = c.typed, windows = c.typed;
    EXPECT_EQ(takeRoot(posix, kPosix), c.posixRoot) << c.typed;
    EXPECT_EQ(std::string(posix), c.posixRest) << c.typed;
    EXPECT_EQ(takeRoot(windows, kWindows), c.windowsRoot) << c.typed;
    EXPECT_EQ(std::string(windows), c.windowsRest) << c.typed;
  }
}

TEST(HostPaths, DirectoryPartsJoinsAndRoots) {
  EXPECT_EQ(directoryPart("out/x.tl", kPosix), "out/");
  EXPECT_EQ(directoryPart("out\\x.tl", kPosix), "");
  EXPECT_EQ(directoryPart("out\\x.tl", kWindows), "out\\");
  EXPECT_EQ(directoryPart("C:\\out/x.tl", kWindows), "C:\\out/");
  EXPECT_EQ(directoryPart("C:x.tl", kWindows), "C:");
  EXPECT_EQ(directoryPart("C:x.tl", kPosix), "");
  EXPECT_EQ(directoryPart("x.tl", kWindows), "");

  EXPECT_EQ(joinPath("", "KV", kPosix), "KV");
  EXPECT_EQ(joinPath("/", "KV", kPosix), "/KV");
  EXPECT_EQ(joinPath("/KV", "LOG.KV", kPosix), "/KV/LOG.KV");
  EXPECT_EQ(joinPath("C:", "KV", kWindows), "C:KV");
  EXPECT_EQ(joinPath("C:/", "KV", kWindows), "C:/KV");
  EXPECT_EQ(joinPath("C:\\KV", "LOG.KV", kWindows), "C:\\KV/LOG.KV");
  // Without drives "C:" is an ordinary directory name and gets a separator.
  EXPECT_EQ(joinPath("C:", "KV", kPosix), "C:/KV");

  EXPECT_TRUE(isAbsolutePath("/a", kPosix));
  EXPECT_FALSE(isAbsolutePath("C:\\a", kPosix));
  EXPECT_TRUE(isAbsolutePath("C:\\a", kWindows));
  EXPECT_TRUE(isAbsolutePath("\\a", kWindows));
  EXPECT_FALSE(isAbsolutePath("a\\b", kWindows));
}

// 255 is the limit on both, counted in bytes on Linux and in UTF-16 units on Windows.
TEST(HostPaths, NameLength) {
  const std::string ascii(255, 'a');
  std::string umlauts;
  // Two bytes but one UTF-16 unit each, so the same name is too long on POSIX and fits on Windows.
  for (int i = 0; i < 200; ++i) umlauts += "\xc3\xb6";  // 400 bytes, 200 units
  std::string faces;
  // Each face is a surrogate pair, which puts 128 characters one unit over the limit.
  for (int i = 0; i < 128; ++i) faces += "\xf0\x9f\x98\x80";  // 256 units
  EXPECT_FALSE(nameTooLong(ascii, kPosix));
  EXPECT_TRUE(nameTooLong(ascii + "a", kPosix));
  EXPECT_TRUE(nameTooLong(umlauts, kPosix));
  EXPECT_FALSE(nameTooLong(umlauts, kWindows));
  EXPECT_TRUE(nameTooLong(ascii + "a", kWindows));
  EXPECT_TRUE(nameTooLong(faces, kWindows));
}

}  // namespace
}  // namespace con
