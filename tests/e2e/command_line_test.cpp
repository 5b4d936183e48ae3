// The command line as a shell hands it over: --help and --version before anything else, and
// tinlock's names with blanks in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/testing/support.h"
#include "tests/rig/process.h"
#include "tests/rig/tmux.h"

namespace {

struct InfoCase {
  const char* program;
  const char* option;
  const char* starts;  // what standard output begins with
};

TEST(CommandLine, HelpAndVersionNeedNothingAndExitZero) {
  const InfoCase cases[] = {
      {"kvlog", "--help", "Usage: kvlog [CALL]...\n"},
      {"kvlog", "--version", "kvlog "},
      {"tinlock", "--help", "Usage: tinlock C INFILE OUTFILE\n"},
      {"tinlock", "--version", "tinlock "},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    // No KVDIR, and input that would be keys or a password if the program ran.
    const rig::Outcome got =
        rig::run(rig::Launch(rig::binary(c.program), {c.option}).without("KVDIR"), " 0y\n");
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_TRUE(got.out.starts_with(c.starts)) << got.out;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out.find("--HELP"), std::string::npos);
    EXPECT_EQ(got.out.find("Tinderlock Error"), std::string::npos);
    if (std::string(c.option) == "--help") {
      EXPECT_NE(got.out.find("man " + std::string(c.program)), std::string::npos);
    }
  }
}

TEST(CommandLine, TinlockCodesANameWithBlanks) {
  con::testing::TempDir dir("command-line");
  { std::ofstream(dir.path("a b.txt")) << "73 de DL1ABC"; }
  const rig::Outcome encoded = rig::run(
      rig::Launch(rig::binary("tinlock"), {"C", "a b.txt", "out file"}).in(dir.dir().string()),
      "secret\n");
  EXPECT_EQ(encoded.exitCode, 0) << encoded.out;
  ASSERT_TRUE(std::filesystem::exists(dir.path("out file"))) << encoded.out;
  const rig::Outcome decoded = rig::run(
      rig::Launch(rig::binary("tinlock"), {"D", "out file", "back"}).in(dir.dir().string()),
      "secret\n");
  EXPECT_EQ(decoded.exitCode, 0) << decoded.out;
  std::ifstream back(dir.path("back"));
  std::stringstream text;
  text << back.rdbuf();
  EXPECT_EQ(text.str(), "73 de DL1ABC");
}

}  // namespace
