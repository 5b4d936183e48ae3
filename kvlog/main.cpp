#include "console/console.h"
#include "console/process.h"
#include "kvlog/kvlog.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = con::programArguments(argc, argv);
  return con::run(con::standardBackend(), [&] { return kvlog::kvlogMain(args); });
}
