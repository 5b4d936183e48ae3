// What a program reads from its host besides the console: files and environment variables.
// run() is given one platform (the host's by default, a test's in the tests).
#pragma once

#include <functional>
#include <string>

namespace con {

class FileSystem;

// The value of an environment variable, empty when it is not set.
using Environment = std::function<std::string(const std::string& name)>;

struct Platform {
  FileSystem* files = nullptr;
  Environment environment;
};

// The host's: the real file system, on which a signal that cuts a wait short is acted on as at
// checkBreak(), and the process environment.
const Platform& hostPlatform();

// The file system and the environment of the running program (the host's outside run()).
FileSystem& fileSystem();
std::string environment(const std::string& name);

}  // namespace con
