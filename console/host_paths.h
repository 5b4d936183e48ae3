// Paths as a file system spells them. POSIX has one root and '/'; Windows keeps a drive
// prefix and takes '\' and '/' alike. The rules are a value that each file system gives
// (FileSystem::pathRules), so that both sets are tested on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace con {

struct PathRules {
  bool windows = false;  // drive prefixes, '\' as a separator, names counted in UTF-16 units
};

// The error a name too long for the file system gets: Linux's ENAMETOOLONG, on every system.
constexpr int kNameTooLong = 36;

bool isPathSeparator(char c, const PathRules& rules);
// "dir/" of "dir/name" (with its separator); "" for a bare name; on Windows "C:" of "C:name".
std::string directoryPart(std::string_view path, const PathRules& rules);
// Whether a path starts from a root; a link's target that does not is read from its directory.
bool isAbsolutePath(std::string_view path, const PathRules& rules);
// name in directory: a separator between them where the directory does not end in one.
std::string joinPath(std::string_view directory, std::string_view name, const PathRules& rules);
// Takes the root of a path typed as on DOS (C:\KV\LOG.KV) off its front and gives its host
// form: "" for a relative path, "/" for one from the root. POSIX has no drives (C:\KV is
// /KV); Windows keeps them ("C:/", or "C:" for C:KV) and a share (\\server\share\).
std::string takeRoot(std::string_view& path, const PathRules& rules);
// The extended form of a Windows path, which a Win32 file call takes past 260 characters even
// where long paths are not enabled: \\?\C:\dir\name or \\?\UNC\server\share\name. The path
// is made absolute against currentDirectory (a drive or UNC path; another drive's relative
// path starts at its root) and normalised as Windows would: '/' as '\', repeated separators,
// "." and ".." parts resolved, names without their trailing dots and blanks. A path in the
// extended or the device form (\\.\) and a device name such as NUL or COM1 stay as they are.
std::string extendedPath(std::string_view path, std::string_view currentDirectory);
// A file name longer than the file system takes: 255 bytes, or on Windows 255 UTF-16 units.
bool nameTooLong(std::string_view name, const PathRules& rules);

}  // namespace con
