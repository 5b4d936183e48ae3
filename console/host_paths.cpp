/*
 * Takes paths apart and rebuilds them as text alone; nothing here asks the file system whether a
 * name exists. The public functions other than extendedPath take a PathRules value, which decides
 * what drive prefixes and backslashes mean, while extendedPath applies Windows rules throughout
 * and gets the current directory as an argument. It settles the root first, then reduces the rest
 * to a list of names and writes both out again. takeRoot shortens the caller's view, so its result
 * and what remains in the view belong together.
 */
#include "console/host_paths.h"

#include <vector>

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

bool isSlash(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// A name that Windows takes for a device in any directory and with any extension.
bool isDeviceName(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !isSlash(path[start - 1]) && path[start - 1] != ':') --start;
  std::string_view name = path.substr(start);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (sameText(name, device)) return true;
  // The length test comes first and keeps name[3] in range; it also leaves COM10, with five
  // characters, an ordinary name.
  return name.size() == 4 &&
         (sameText(name.substr(0, 3), "COM") || sameText(name.substr(0, 3), "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

// The root of an absolute path ("C:" or "\\server\share") and the length it takes up; 0 for a
// path with no root of its own.
std::size_t rootLength(std::string_view path) {
  // The length stops short of the slash. C:LOG.KV, without one, has no root here, as it depends on
  // the drive's current directory.
  if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSlash(path[2])) return 2;
  if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && isSlash(path[end])) ++end;
      while (end < path.size() && !isSlash(path[end])) ++end;
    }
    return end;
  }
  return 0;
}

}  // namespace

std::string extendedPath(std::string_view path, std::string_view currentDirectory) {
  const auto prefixed = [](std::string_view p) {
    return p.size() >= 4 && isSlash(p[0]) && isSlash(p[1]) && (p[2] == '?' || p[2] == '.') &&
           isSlash(p[3]);
  };
  if (prefixed(path) || isDeviceName(path)) return std::string(path);
  // The current directory as its plain form, should it come in the extended one.
  std::string current(currentDirectory);
  // This prefix also satisfies prefixed(), so it must be tested first: cutting only 4 characters
  // would leave UNC\shack\kv, which has no root.
  if (current.rfind("\\\\?\\UNC\\", 0) == 0) {
    current = "\\\\" + current.substr(8);
  } else if (prefixed(current)) {
    current = current.substr(4);
  }
  const std::size_t currentRoot = rootLength(current);

  std::string absolute;
  if (rootLength(path) > 0) {
    absolute = path;
  } else if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
    // C:LOG.KV in c:\KV becomes c:\KV\LOG.KV, while D:LOG.KV there becomes D:\LOG.KV, as only one
    // current directory is known.
    const bool sameDrive = currentRoot == 2 && sameText(current.substr(0, 1), path.substr(0, 1));
    absolute =
        (sameDrive ? current : std::string(path.substr(0, 2))) + "\\" + std::string(path.substr(2));
  } else if (currentRoot == 0) {
    return std::string(path);  // nothing to resolve it against
  } else if (!path.empty() && isSlash(path[0])) {
    absolute = current.substr(0, currentRoot) + std::string(path);
  } else {
    absolute = path.empty() ? current : current + "\\" + std::string(path);
  }

  // From here absolute has a root, its own or the current directory's, so root is at least 2 and
  // absolute[1] can be read. The names below are views into absolute, which must stay unchanged
  // until they are written out.
  const std::size_t root = rootLength(absolute);
  std::vector<std::string_view> names;
  std::string_view rest = std::string_view(absolute).substr(root);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isSlash(rest[end])) ++end;
    std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    // Tested before the trimming below, which would strip .. to nothing. At the root there is no
    // name left to drop, so C:\..\..\LOG.KV ends as C:\LOG.KV.
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    if (!name.empty()) names.push_back(name);
  }

  std::string extended;
  if (absolute[1] == ':') {
    extended = "\\\\?\\" + absolute.substr(0, 2);
  } else {
    // \\server\share, its separators as one each
    extended = "\\\\?\\UNC";
    std::string_view share = std::string_view(absolute).substr(2, root - 2);
    while (!share.empty()) {
      while (!share.empty() && isSlash(share.front())) share.remove_prefix(1);
      std::size_t end = 0;
      while (end < share.size() && !isSlash(share[end])) ++end;
      if (end > 0) extended += "\\" + std::string(share.substr(0, end));
      share.remove_prefix(end);
    }
  }
  for (const std::string_view name : names) extended += "\\" + std::string(name);
  const bool trailing = !names.empty() && isSlash(absolute.back());
  if (names.empty() || trailing) extended += '\\';
  return extended;
}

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
  // C:KV is relative to the drive's current directory and C:/KV is not, so no separator may be put
  // in. Under POSIX rules C: is an ordinary name and gets one.
  const bool bareDrive = hasDrive(directory, rules) && directory.size() == 2;
  if (!directory.empty() && !isPathSeparator(directory.back(), rules) && !bareDrive) joined += '/';
  joined += name;
  return joined;
}

std::string takeRoot(std::string_view& path, const PathRules& rules) {
  const auto separator = [&](std::size_t i) {
    return i < path.size() && (path[i] == '\\' || path[i] == '/');
  };
  std::string root;
  // Both rule sets cut the drive off, but only Windows puts it in the root; a separator after it
  // is handled further down, giving C:/ or /.
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) {
    if (rules.windows) root = path.substr(0, 2);
    path.remove_prefix(2);
  } else if (rules.windows && separator(0) && separator(1)) {
    // \\server\share\: the share is a root, not names to look for.
    std::size_t end = 2;
    // For \\SHACK\KV\LOG.KV end goes 2, 7, 8, 10: only the first pass steps over the separator, so
    // the root becomes //SHACK/KV/ and LOG.KV remains.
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
