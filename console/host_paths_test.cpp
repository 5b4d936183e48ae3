/*
 * Checks the path functions on tables and single calls, with both rule sets on whatever system the
 * tests run; no file is touched, and the current directory is passed in as text. A table row holds
 * an input with its expected results, and a failing row names its input in the message. The tests
 * share only the two constants for the rules, so they can run in any order.
 */
#include "console/host_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace con {
namespace {

constexpr PathRules kPosix{.windows = false};
constexpr PathRules kWindows{.windows = true};

// posixRest and windowsRest are what takeRoot must leave in the view it was given, next to the
// root it returns.
struct RootCase {
  const char* typed;
  const char* posixRoot;
  const char* posixRest;
  const char* windowsRoot;
  const char* windowsRest;
};

TEST(HostPaths, TheRootOfATypedPath) {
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
    // takeRoot moves the front of the view it gets, so each rule set needs a view of its own, and
    // the rest is compared only after the call. From 1:\KV nothing is taken, as 1 is no drive
    // letter.
    std::string_view posix = c.typed, windows = c.typed;
    EXPECT_EQ(takeRoot(posix, kPosix), c.posixRoot) << c.typed;
    EXPECT_EQ(std::string(posix), c.posixRest) << c.typed;
    EXPECT_EQ(takeRoot(windows, kWindows), c.windowsRoot) << c.typed;
    EXPECT_EQ(std::string(windows), c.windowsRest) << c.typed;
  }
}

TEST(HostPaths, DirectoryPartsJoinsAndRoots) {
  EXPECT_EQ(directoryPart("out/x.tl", kPosix), "out/");
  // A backslash is an ordinary character of a POSIX name, so this is a bare name without a
  // directory.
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
  // The separator added is / on Windows too; those already in the directory stay as they are.
  EXPECT_EQ(joinPath("C:\\KV", "LOG.KV", kWindows), "C:\\KV/LOG.KV");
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
  for (int i = 0; i < 200; ++i) umlauts += "\xc3\xb6";  // 400 bytes, 200 units
  std::string faces;
  // Only 128 characters, but a surrogate pair each: a count of characters would let this name
  // through.
  for (int i = 0; i < 128; ++i) faces += "\xf0\x9f\x98\x80";  // 256 units
  // Exactly 255 still fits; one more letter is the first length refused.
  EXPECT_FALSE(nameTooLong(ascii, kPosix));
  EXPECT_TRUE(nameTooLong(ascii + "a", kPosix));
  EXPECT_TRUE(nameTooLong(umlauts, kPosix));
  EXPECT_FALSE(nameTooLong(umlauts, kWindows));
  EXPECT_TRUE(nameTooLong(ascii + "a", kWindows));
  EXPECT_TRUE(nameTooLong(faces, kWindows));
}

struct ExtendedCase {
  const char* path;
  const char* current;
  const char* extended;
};

// Raw strings: every backslash is the path's own.
TEST(HostPaths, TheExtendedFormOfAWindowsPath) {
  const ExtendedCase cases[] = {
      {R"(C:\KV\LOG.KV)", R"(D:\X)", R"(\\?\C:\KV\LOG.KV)"},
      {R"(c:/kv//log.kv)", R"(D:\X)", R"(\\?\c:\kv\log.kv)"},
      {R"(C:\)", R"(D:\X)", R"(\\?\C:\)"},
      {R"(C:\KV\)", R"(D:\X)", R"(\\?\C:\KV\)"},
      {R"(C:\KV\.\OLD\..\LOG.KV)", R"(D:\X)", R"(\\?\C:\KV\LOG.KV)"},
      {R"(C:\..\..\LOG.KV)", R"(D:\X)", R"(\\?\C:\LOG.KV)"},
      {R"(C:\KV.\LOG.KV. .)", R"(D:\X)", R"(\\?\C:\KV\LOG.KV)"},
      {"C:\\Ham Shack\\K\xc3\xb6ln.kv", R"(D:\X)", "\\\\?\\C:\\Ham Shack\\K\xc3\xb6ln.kv"},
      {R"(LOG.KV)", R"(C:\Ham Shack\KV)", R"(\\?\C:\Ham Shack\KV\LOG.KV)"},
      {R"(..\qsl\.\log.txt)", R"(C:\Ham Shack\KV)", R"(\\?\C:\Ham Shack\qsl\log.txt)"},
      {R"(..)", R"(C:\KV)", R"(\\?\C:\)"},
      {"", R"(C:\KV)", R"(\\?\C:\KV)"},
      {R"(\KV\LOG.KV)", R"(C:\X)", R"(\\?\C:\KV\LOG.KV)"},
      {R"(C:LOG.KV)", R"(c:\KV)", R"(\\?\c:\KV\LOG.KV)"},
      {R"(D:LOG.KV)", R"(C:\KV)", R"(\\?\D:\LOG.KV)"},
      {R"(\\shack\kv\LOG.KV)", R"(C:\X)", R"(\\?\UNC\shack\kv\LOG.KV)"},
      {R"(//shack/kv/logs/../LOG.KV)", R"(C:\X)", R"(\\?\UNC\shack\kv\LOG.KV)"},
      {R"(\\shack\kv)", R"(C:\X)", R"(\\?\UNC\shack\kv\)"},
      {R"(\\shack\kv\..\..)", R"(C:\X)", R"(\\?\UNC\shack\kv\)"},
      {R"(\\)", R"(C:\X)", R"(\\?\UNC\)"},
      {R"(LOG.KV)", R"(\\shack\kv\2024)", R"(\\?\UNC\shack\kv\2024\LOG.KV)"},
      {R"(\LOG.KV)", R"(\\shack\kv\2024)", R"(\\?\UNC\shack\kv\LOG.KV)"},
      {R"(LOG.KV)", R"(\\?\C:\KV)", R"(\\?\C:\KV\LOG.KV)"},
      {R"(LOG.KV)", R"(\\?\UNC\shack\kv)", R"(\\?\UNC\shack\kv\LOG.KV)"},
      {R"(\\?\C:\KV\..\LOG.KV)", R"(D:\X)", R"(\\?\C:\KV\..\LOG.KV)"},
      {R"(\\?\UNC\shack\kv)", R"(D:\X)", R"(\\?\UNC\shack\kv)"},
      {R"(\\.\COM1)", R"(D:\X)", R"(\\.\COM1)"},
      {R"(NUL)", R"(D:\X)", R"(NUL)"},
      {R"(nul)", R"(D:\X)", R"(nul)"},
      {R"(C:\KV\con.txt)", R"(D:\X)", R"(C:\KV\con.txt)"},
      {R"(COM3)", R"(D:\X)", R"(COM3)"},
      {R"(lpt1 )", R"(D:\X)", R"(lpt1 )"},
      {R"(COM10)", R"(D:\X)", R"(\\?\D:\X\COM10)"},
      {R"(CONSOLE.KV)", R"(D:\X)", R"(\\?\D:\X\CONSOLE.KV)"},
  };
  for (const ExtendedCase& c : cases)
    EXPECT_EQ(extendedPath(c.path, c.current), c.extended) << c.path << " in " << c.current;
  // A path long past the 260 characters of a plain Win32 call keeps every name.
  const std::string deep = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
  // deep has 244 characters, so the joined path has 345 and its extended form 349.
  EXPECT_EQ(extendedPath(std::string(100, 'c'), deep),
            "\\\\?\\" + deep + "\\" + std::string(100, 'c'));
}

}  // namespace
}  // namespace con
