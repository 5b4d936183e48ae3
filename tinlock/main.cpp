#include "console/console.h"
#include "console/process.h"
#include "tinlock/tinlock.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = con::programArguments(argc, argv);
  return con::run(con::standardBackend(), [&] { return tinlock::tinlockMain(args); });
}
