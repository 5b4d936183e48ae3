#include "console/win32_errors.h"

#include <gtest/gtest.h>

namespace con::win32 {
namespace {

// Linux's own numbers, written out: the table must give these and not the C runtime's.
TEST(Win32Errors, EachCauseHasLinuxNumber) {
  const struct {
    uint32_t windows;
    int linuxNumber;
  } cases[] = {
      {0, 0},    {2, 2},     {3, 2},     {5, 13},   {32, 13},  {39, 28},  {112, 28}, {109, 32},
      {232, 32}, {233, 32},  {80, 17},   {183, 17}, {206, 36}, {145, 39}, {267, 20}, {19, 30},
      {17, 18},  {4390, 22}, {1921, 40}, {21, 123}, {8, 12},   {6, 9},    {87, 22},  {4, 24},
  };
  for (const auto& c : cases) EXPECT_EQ(linuxErrno(c.windows), c.linuxNumber) << c.windows;
}

TEST(Win32Errors, UnknownCodeIsAnInputOutputError) {
  EXPECT_EQ(linuxErrno(1000), 5);
  EXPECT_EQ(linuxErrno(7), 5);
  EXPECT_EQ(linuxErrno(0xFFFFFFFFu), 5);
}

// Every number the table gives has its Linux words, so no message shows the C runtime's.
TEST(Win32Errors, EveryNumberGivenHasItsLinuxText) {
  for (uint32_t code = 1; code < 5000; ++code) {
    const int number = linuxErrno(code);
    EXPECT_EQ(linuxErrorText(number).rfind("Unknown error", 0), std::string::npos) << code;
  }
  EXPECT_EQ(linuxErrorText(28), "No space left on device");
  EXPECT_EQ(linuxErrorText(36), "File name too long");
  EXPECT_EQ(linuxErrorText(77), "Unknown error 77");
}

}  // namespace
}  // namespace con::win32
