#include "console/signals.h"

#include <csignal>

namespace con::signals {
namespace {

volatile std::sig_atomic_t interruptFlag = 0;
volatile std::sig_atomic_t terminationFlag = 0;

void onInterrupt(int) {
  interruptFlag = 1;
}
void onTermination(int signal) {
  terminationFlag = signal;
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns and the flag is seen
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install() {
  handle(SIGINT, onInterrupt);
  handle(SIGTERM, onTermination);
  handle(SIGHUP, onTermination);
  handle(SIGPIPE, SIG_IGN);
}

bool takeInterrupt() {
  if (!interruptFlag) return false;
  interruptFlag = 0;
  return true;
}

int takeTermination() {
  const int signal = terminationFlag;
  terminationFlag = 0;
  return signal;
}

}  // namespace con::signals
