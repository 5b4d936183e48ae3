// Log paths as the user types and sees them (DOS style: C:\KV\LOG.KV, any case) resolved
// against the host's file system, opening a log, and the upper-casing that paths and terms get.
#include "kvlog/paths.h"

#include <cerrno>
#include <vector>

#include "console/cp437.h"
#include "kvlog/kvlog.h"

namespace kvlog {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string upcased(std::string_view text) {
  std::string result(text);
  upcaseText(result);
  return result;
}

// The entry of `directory` that is `name` exactly, or else the first (in byte order) whose
// upper-cased form, as host bytes or as typed on screen, is `name`; empty when there is none.
std::string findEntry(con::FileSystem& fs, const std::string& directory, std::string_view name) {
  con::FileInfo info;
  if (fs.info(con::joinPath(directory, name, fs.pathRules()), true, &info) == 0)
    return std::string(name);
  std::vector<std::string> names;
  if (fs.listDirectory(directory.empty() ? "." : directory, &names) != 0) return {};
  for (const std::string& entry : names) {
    if (upcased(entry) == name || upcased(con::screenCodes(entry, con::Lacking::KeepBytes)) == name)
      return entry;
  }
  return {};
}

}  // namespace

int resolveLogPath(con::FileSystem& fs, std::string_view path, std::string* hostPath) {
  // A name with a NUL byte cannot be given to the host.
  if (path.find('\0') != std::string_view::npos) return ENOENT;
  // The drive and the root as the host has them: on Linux C:\KV is /KV.
  const con::PathRules rules = fs.pathRules();
  std::string resolved = con::takeRoot(path, rules);
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view component = path.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    const std::string entry = findEntry(fs, resolved, component);
    if (entry.empty()) return ENOENT;
    resolved = con::joinPath(resolved, entry, rules);
  }
  *hostPath = resolved.empty() ? "." : resolved;
  return 0;
}

int openHostLog(con::FileSystem& fs, const std::string& hostPath, int* handle) {
  // Only a regular file is a log: opening a device or a FIFO could block or never end.
  con::FileInfo info;
  if (int error = fs.info(hostPath, true, &info)) return error;
  if (info.type != con::FileType::Regular)
    return info.type == con::FileType::Directory ? EISDIR : EINVAL;
  con::FileHandle file = -1;
  if (int error = fs.openRead(hostPath, &file)) return error;
  // The name may have been replaced in between; what was opened decides.
  if (fs.infoOf(file, &info) != 0 || info.type != con::FileType::Regular) {
    fs.close(file);
    return EINVAL;
  }
  *handle = file;
  return 0;
}

void upcaseChar(char& c) {
  const auto code = static_cast<uint8_t>(c);
  if (code > 96 && code < 128) {
    c = static_cast<char>(code - 32);
    return;
  }
  // Above 127 only the small letters whose capitals the PC set has; lowering by 32 there
  // would turn letters into box lines.
  static const uint8_t kSmall[] = {132, 148, 129, 130, 134, 145, 164, 135};
  static const uint8_t kCapital[] = {142, 153, 154, 144, 143, 146, 165, 128};
  for (std::size_t i = 0; i < sizeof kSmall; ++i) {
    if (code == kSmall[i]) c = static_cast<char>(kCapital[i]);
  }
}

std::size_t characterLength(std::string_view text) {
  if (text.empty()) return 0;
  const con::Utf8Char c = con::decodeUtf8(text);
  return c.length > 0 && con::unicodeToCp437(c.code) < 0 ? c.length : 1;
}

void upcaseText(std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = characterLength(std::string_view(text).substr(i));
    if (length == 1) upcaseChar(text[i]);
    i += length;
  }
}

std::string kvdirOf(std::string_view value) {
  return con::screenCodes(value, con::Lacking::KeepBytes);
}

std::string defaultLogPathFor(std::string_view kvdir) {
  std::string path(kvdir);
  // Only a drive root such as C:\ is used as it stands; ABC or /kv name a directory too.
  const bool driveRoot = path.size() == 3 && (path.back() == '\\' || path.back() == '/');
  if (!driveRoot) path += '\\';
  path += "LOG.KV";
  return path;
}

std::string_view shownPath(std::string_view path) {
  return path.substr(0, kPathMax);
}

std::string unreadableLogLine(std::string_view path) {
  return "Unable to read " + std::string(shownPath(path)) + " !";
}

}  // namespace kvlog
