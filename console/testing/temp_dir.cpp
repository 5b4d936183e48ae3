/*
 * Makes a directory of a test's own, reads and writes files in it, and deletes it at the end. An
 * environment variable links it to child processes: sharedPath sets it when it is unset or empty,
 * a child started afterwards inherits it and gets paths in the parent's directory, and the
 * destructor empties it when it names the directory being deleted.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "console/testing/support.h"

namespace con::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  // A fresh name of our own, made at once: what another process made first is skipped.
  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(entropy()));
    const fs::path candidate = fs::temp_directory_path() / (prefix + suffix);
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      dir_ = candidate;
      return;
    }
    // create_directory returns false without an error when the directory exists already, so that
    // case tries another name, 101 in all (attempts 0 to 100). A real error throws at once.
    if (error || attempt == 100)
      throw std::system_error(error ? error : std::make_error_code(std::errc::file_exists),
                              "making " + candidate.string());
  }
}

namespace {
constexpr char kSharedDirectory[] = "KV_TEST_SHARED_DIRECTORY";
// The variable's text: POSIX's putenv keeps this very string, so it is never moved.
char sharedAssignment[4096];

void shareDirectory(const std::string& directory) {
  std::snprintf(sharedAssignment, sizeof sharedAssignment, "%s=%s", kSharedDirectory,
                directory.c_str());
  putenv(sharedAssignment);
}
}  // namespace

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports a failure without throwing, which a destructor must
  // not do.
  fs::remove_all(dir_, ignored);
  const char* shared = std::getenv(kSharedDirectory);
  // A child's own directory differs from the shared one, so its end leaves the parent's setting
  // alone.
  if (shared && shared == dir_.string()) shareDirectory("");
}

std::string TempDir::sharedPath(const std::string& name) const {
  const char* shared = std::getenv(kSharedDirectory);
  if (!shared || !*shared) {
    shareDirectory(dir_.string());
    return path(name);
  }
  return std::string(shared) + static_cast<char>(fs::path::preferred_separator) + name;
}

void TempDir::put(const std::string& name, const std::string& data) const {
  std::ofstream(path(name), std::ios::binary) << data;
}

std::string TempDir::get(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TempDir::names(const std::string& sub) const {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(sub.empty() ? dir_ : dir_ / sub))
    found.push_back(entry.path().filename().string());
  // directory_iterator promises no order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace con::testing
