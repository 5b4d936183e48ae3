#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "console/testing/support.h"

namespace con::testing {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  dir_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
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
  std::sort(found.begin(), found.end());
  return found;
}

bool TempDir::waitForName(const std::string& prefix, const std::string& sub) const {
  for (int i = 0; i < 1000; ++i) {
    for (const std::string& name : names(sub))
      if (name.rfind(prefix, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace con::testing
