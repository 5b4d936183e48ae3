// Windows' error codes as the Linux error numbers that the Linux build reports for the same
// cause, so that "Runtime error 028" means a full disk on both. The C runtime's own errno
// numbers (which differ from Linux's above 34) are never used. Pure: built and tested on
// every system.
#pragma once

#include <cstdint>
#include <string>

#include "console/host_paths.h"

namespace con::win32 {

// The Linux numbers the table gives, by their Linux names.
namespace linux_errno {
constexpr int kNoEntry = 2, kInterrupted = 4, kIo = 5, kNoDeviceOrAddress = 6, kBadFile = 9;
constexpr int kNoMemory = 12, kAccess = 13, kBusy = 16, kExists = 17, kCrossDevice = 18;
constexpr int kNoDevice = 19, kNotDirectory = 20, kIsDirectory = 21, kInvalid = 22;
constexpr int kTooManyFiles = 24, kNoSpace = 28, kReadOnlyFs = 30, kBrokenPipe = 32;
constexpr int kNameTooLong = con::kNameTooLong, kNoSystemCall = 38, kNotEmpty = 39, kLoop = 40;
constexpr int kNotSupported = 95, kNoMedium = 123;
}  // namespace linux_errno

// The Linux number for a Windows error code (GetLastError); 0 for 0, and EIO for a code the
// table does not know: a file operation failed for a reason Linux has no name for.
int linuxErrno(uint32_t windowsError);

// Linux's words for one of its numbers ("No space left on device"), as the Linux build shows
// them; "Unknown error N" for a number the table does not give.
std::string linuxErrorText(int error);

}  // namespace con::win32
