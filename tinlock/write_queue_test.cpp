// The writer thread: the order of its writes and its stop at a failure.
#include "tinlock/write_queue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tinlock {
namespace {

// Chunks of 8 bytes through both buffers in turn, written in pieces of at most 5 bytes, until
// a write that starts at byte `failAt` or later fails: what was written stays, in order, and
// nothing more is taken.
TEST(WriteQueue, WritesInOrderUntilAWriteFails) {
  struct Case {
    std::size_t failAt;  // std::string::npos: never
    uint64_t written;
  };
  // The pieces: 0-5, 5-8, 8-13, 13-16, 16-21, 21-24, 24-26.
  const Case cases[] = {{std::string::npos, 26}, {0, 0}, {12, 13}, {24, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    std::string output;
    WriteQueue queue(
        [&](const uint8_t* data, std::size_t size, std::size_t* put) {
          if (output.size() >= c.failAt) {
            *put = 0;
            return ENOSPC;
          }
          *put = std::min<std::size_t>(size, 5);
          output.append(reinterpret_cast<const char*>(data), *put);
          return 0;
        },
        8, 2);
    ASSERT_TRUE(queue.start());
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t at = 0; at < alphabet.size(); at += 8) {
      uint8_t* buffer = queue.nextBuffer(10000);
      if (buffer == nullptr) break;
      const std::size_t size = std::min<std::size_t>(8, alphabet.size() - at);
      std::memcpy(buffer, alphabet.data() + at, size);
      queue.submit(size);
    }
    ASSERT_TRUE(queue.settled(10000));
    EXPECT_EQ(queue.error(), c.failAt == std::string::npos ? 0 : ENOSPC);
    EXPECT_EQ(queue.written(), c.written);
    EXPECT_EQ(output, alphabet.substr(0, c.written));
    if (c.failAt != std::string::npos) {
      EXPECT_EQ(queue.nextBuffer(0), nullptr);
    }
  }
}

}  // namespace
}  // namespace tinlock
