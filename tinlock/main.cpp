#include "console/console.h"
#include "console/process.h"
#include "tinlock/encoder.h"
#include "tinlock/tinlock.h"

int main(int argc, char** argv) {
  // The arguments as the system gives them, so that a quoted name may hold blanks.
  const std::vector<std::string> args = con::programArguments(argc, argv);
  // Answered before the console starts, so that no terminal is touched.
  if (const int code = con::answerHelpOrVersion(args, "tinlock", tinlock::usageText()); code >= 0)
    return code;
  return con::run(con::standardBackend(), [&] { return tinlock::tinlockMain(args); });
}
