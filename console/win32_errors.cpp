#include "console/win32_errors.h"

#include <algorithm>
#include <iterator>

namespace con::win32 {
namespace {

using namespace linux_errno;

struct Mapping {
  uint32_t windows;
  int linuxNumber;
};

// Sorted by the Windows code. The names are those of <winerror.h>.
constexpr Mapping kTable[] = {
    {1, kInvalid},         // ERROR_INVALID_FUNCTION (a call the device does not do)
    {2, kNoEntry},         // ERROR_FILE_NOT_FOUND
    {3, kNoEntry},         // ERROR_PATH_NOT_FOUND
    {4, kTooManyFiles},    // ERROR_TOO_MANY_OPEN_FILES
    {5, kAccess},          // ERROR_ACCESS_DENIED
    {6, kBadFile},         // ERROR_INVALID_HANDLE
    {8, kNoMemory},        // ERROR_NOT_ENOUGH_MEMORY
    {14, kNoMemory},       // ERROR_OUTOFMEMORY
    {15, kNoEntry},        // ERROR_INVALID_DRIVE
    {16, kBusy},           // ERROR_CURRENT_DIRECTORY
    {17, kCrossDevice},    // ERROR_NOT_SAME_DEVICE
    {18, kNoEntry},        // ERROR_NO_MORE_FILES
    {19, kReadOnlyFs},     // ERROR_WRITE_PROTECT
    {20, kNoDevice},       // ERROR_BAD_UNIT
    {21, kNoMedium},       // ERROR_NOT_READY (no disk in the drive)
    {23, kIo},             // ERROR_CRC
    {25, kIo},             // ERROR_SEEK
    {29, kIo},             // ERROR_WRITE_FAULT
    {30, kIo},             // ERROR_READ_FAULT
    {31, kIo},             // ERROR_GEN_FAILURE
    {32, kAccess},         // ERROR_SHARING_VIOLATION: another program holds the file
    {33, kAccess},         // ERROR_LOCK_VIOLATION
    {39, kNoSpace},        // ERROR_HANDLE_DISK_FULL
    {50, kNotSupported},   // ERROR_NOT_SUPPORTED
    {53, kNoEntry},        // ERROR_BAD_NETPATH
    {55, kNoDevice},       // ERROR_DEV_NOT_EXIST
    {59, kIo},             // ERROR_UNEXP_NET_ERR
    {64, kIo},             // ERROR_NETNAME_DELETED
    {65, kAccess},         // ERROR_NETWORK_ACCESS_DENIED
    {67, kNoEntry},        // ERROR_BAD_NET_NAME
    {80, kExists},         // ERROR_FILE_EXISTS
    {82, kAccess},         // ERROR_CANNOT_MAKE
    {87, kInvalid},        // ERROR_INVALID_PARAMETER
    {109, kBrokenPipe},    // ERROR_BROKEN_PIPE
    {111, kNameTooLong},   // ERROR_BUFFER_OVERFLOW (a file name too long)
    {112, kNoSpace},       // ERROR_DISK_FULL
    {120, kNoSystemCall},  // ERROR_CALL_NOT_IMPLEMENTED
    {123, kNoEntry},       // ERROR_INVALID_NAME: no file can have that name
    {145, kNotEmpty},      // ERROR_DIR_NOT_EMPTY
    {161, kNoEntry},       // ERROR_BAD_PATHNAME
    {183, kExists},        // ERROR_ALREADY_EXISTS
    {206, kNameTooLong},   // ERROR_FILENAME_EXCED_RANGE
    {232, kBrokenPipe},    // ERROR_NO_DATA (the pipe is being closed)
    {233, kBrokenPipe},    // ERROR_PIPE_NOT_CONNECTED
    {267, kNotDirectory},  // ERROR_DIRECTORY
    {995, kInterrupted},   // ERROR_OPERATION_ABORTED
    {1117, kIo},           // ERROR_IO_DEVICE
    {1224, kAccess},       // ERROR_USER_MAPPED_FILE
    {1392, kIo},           // ERROR_FILE_CORRUPT
    {1450, kNoMemory},     // ERROR_NO_SYSTEM_RESOURCES
    {1921, kLoop},         // ERROR_CANT_RESOLVE_FILENAME (a loop of links)
    {4390, kInvalid},      // ERROR_NOT_A_REPARSE_POINT: not a link, as readlink says
};

static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Mapping& a, const Mapping& b) {
                               return a.windows < b.windows;
                             }),
              "the table is searched by halves");

// The C library's texts of the numbers above (and of EPERM), as on Linux.
constexpr struct {
  int number;
  const char* text;
} kTexts[] = {
    {1, "Operation not permitted"},
    {kNoEntry, "No such file or directory"},
    {kInterrupted, "Interrupted system call"},
    {kIo, "Input/output error"},
    {kNoDeviceOrAddress, "No such device or address"},
    {kBadFile, "Bad file descriptor"},
    {kNoMemory, "Cannot allocate memory"},
    {kAccess, "Permission denied"},
    {kBusy, "Device or resource busy"},
    {kExists, "File exists"},
    {kCrossDevice, "Invalid cross-device link"},
    {kNoDevice, "No such device"},
    {kNotDirectory, "Not a directory"},
    {kIsDirectory, "Is a directory"},
    {kInvalid, "Invalid argument"},
    {kTooManyFiles, "Too many open files"},
    {kNoSpace, "No space left on device"},
    {kReadOnlyFs, "Read-only file system"},
    {kBrokenPipe, "Broken pipe"},
    {kNameTooLong, "File name too long"},
    {kNoSystemCall, "Function not implemented"},
    {kNotEmpty, "Directory not empty"},
    {kLoop, "Too many levels of symbolic links"},
    {kNotSupported, "Operation not supported"},
    {kNoMedium, "No medium found"},
};

}  // namespace

std::string linuxErrorText(int error) {
  for (const auto& t : kTexts)
    if (t.number == error) return t.text;
  return "Unknown error " + std::to_string(error);
}

int linuxErrno(uint32_t windowsError) {
  if (windowsError == 0) return 0;
  const auto* found =
      std::lower_bound(std::begin(kTable), std::end(kTable), windowsError,
                       [](const Mapping& m, uint32_t code) { return m.windows < code; });
  return found != std::end(kTable) && found->windows == windowsError ? found->linuxNumber : kIo;
}

}  // namespace con::win32
