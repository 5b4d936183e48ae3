// The writer thread leaves the POSIX signals from outside to the main thread.
#include <gtest/gtest.h>
#include <signal.h>

#include "tinlock/write_queue.h"

namespace tinlock {
namespace {

// A signal that cuts the thread's write short would be acted on away from the console: every
// signal from outside goes to the main thread, while a fault of the thread's own still reaches
// the handlers that restore the terminal.
TEST(WriteQueue, TheThreadTakesNoSignalsFromOutside) {
  sigset_t mask;
  sigemptyset(&mask);
  WriteQueue queue(
      [&mask](const uint8_t*, std::size_t size, std::size_t* put) {
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        *put = size;
        return 0;
      },
      16, 2);
  ASSERT_TRUE(queue.start());
  ASSERT_NE(queue.nextBuffer(10000), nullptr);
  queue.submit(1);
  ASSERT_TRUE(queue.settled(10000));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGTSTP, SIGCONT}) {
    EXPECT_TRUE(sigismember(&mask, signal)) << signal;
  }
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    EXPECT_FALSE(sigismember(&mask, signal)) << signal;
  }
  // The thread that made it takes them as before.
  sigset_t own;
  pthread_sigmask(SIG_BLOCK, nullptr, &own);
  EXPECT_FALSE(sigismember(&own, SIGTERM));
}

}  // namespace
}  // namespace tinlock
