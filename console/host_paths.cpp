/*
 * Classifies, splits and joins path strings by their text alone, without asking the file system
 * anything. PathRules passes through each public function, so one build can apply either
 * convention to the same string. takeRoot is the one that changes its argument: it moves the
 * caller's view past the root and leaves the rest with the separators as typed.
 */
#include "console/host_paths.h"

#include "console/win32_text.h"

namespace con {
namespace {

constexpr std::size_t kNameMax = 255;

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool hasDrive(std::string_view path, const PathRules& rules) {
  return rules.windows && path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0]);
}

}  // namespace

bool isPathSeparator(char c, const PathRules& rules) {
  return c == '/' || (rules.windows && c == '\\');
}

std::string directoryPart(std::string_view path, const PathRules& rules) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (isPathSeparator(path[i - 1], rules)) return std::string(path.substr(0, i));
  return hasDrive(path, rules) ? std::string(path.substr(0, 2)) : std::string();
}

bool isAbsolutePath(std::string_view path, const PathRules& rules) {
  return (!path.empty() && isPathSeparator(path[0], rules)) || hasDrive(path, rules);
}

std::string joinPath(std::string_view directory, std::string_view name, const PathRules& rules) {
  std::string joined(directory);
  // "C:" joined with "KV" must stay "C:KV", relative to the drive's current directory; a slash
  // would turn it into a path from the drive's root.
  const bool bareDrive = hasDrive(directory, rules) && directory.size() == 2;
  if (!directory.empty() && !isPathSeparator(directory.back(), rules) && !bareDrive) joined += '/';
  joined += name;
  return joined;
}

std::string takeRoot(std::string_view& path, const PathRules& rules) {
  // A typed path is in DOS form under either set of rules, so '\' separates here even where
  // isPathSeparator would refuse it.
  const auto separator = [&](std::size_t i) {
    return i < path.size() && (path[i] == '\\' || path[i] == '/');
  };
  std::string root;
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) {
    if (rules.windows) root = path.substr(0, 2);
    path.remove_prefix(2);
  } else if (rules.windows && separator(0) && separator(1)) {
    // \\server\share\: the share is a root, not names to look for.
    std::size_t end = 2;
    // The first pass ends after the server's separator, the second at the end of the share: for
    // \\SHACK\KV\LOG.KV, end goes from 2 to 8 and then to 10.
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && !separator(end)) ++end;
      if (part == 0 && end < path.size()) ++end;
    }
    root = "//" + std::string(path.substr(2, end - 2));
    for (char& c : root)
      if (c == '\\') c = '/';
    path.remove_prefix(end);
    if (!path.empty()) path.remove_prefix(1);
    return root + "/";
  }
  // Just one separator goes; a second one stays at the front of the rest.
  if (separator(0)) {
    root += '/';
    path.remove_prefix(1);
  }
  return root;
}

bool nameTooLong(std::string_view name, const PathRules& rules) {
  return (rules.windows ? win32::toUtf16(name).size() : name.size()) > kNameMax;
}

}  // namespace con
