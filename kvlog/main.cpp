#include "console/console.h"
#include "console/process.h"
#include "kvlog/kvlog.h"
#include "kvlog/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = con::programArguments(argc, argv);
  // Answered before the console starts: no KVDIR is needed, and no terminal is touched.
  if (const int code = con::answerHelpOrVersion(args, "kvlog", kvlog::usageText()); code >= 0)
    return code;
  return con::run(con::standardBackend(), [&] { return kvlog::kvlogMain(args); });
}
