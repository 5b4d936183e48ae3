// The writer thread: the order of its writes and its stop at a failure.
#include "tinlock/write_queue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// With every buffer handed over and the first write held up, nextBuffer has none to give: it
// waits, and gives the first buffer back once its chunk is written.
TEST(WriteQueue, NextBufferWaitsWhileEveryBufferIsInFlight) {
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool open = false;
  std::string output;
  WriteQueue queue(
      [&](const uint8_t* data, std::size_t size, std::size_t* put) {
        std::unique_lock lock(gateMutex);
        gateOpened.wait(lock, [&] { return open; });
        output.append(reinterpret_cast<const char*>(data), size);
        *put = size;
        return 0;
      },
      4, 3);
  ASSERT_TRUE(queue.start());
  std::vector<uint8_t*> buffers;
  for (const char c : std::string("abc")) {
    uint8_t* buffer = queue.nextBuffer(10000);
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, c, 4);
    queue.submit(4);
    buffers.push_back(buffer);
  }
  EXPECT_EQ(queue.nextBuffer(50), nullptr) << "all three are in flight";
  EXPECT_EQ(queue.error(), 0);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::lock_guard lock(gateMutex);
    open = true;
    gateOpened.notify_all();
  });
  uint8_t* const again = queue.nextBuffer(10000);
  opener.join();
  ASSERT_EQ(again, buffers[0]) << "the buffer whose chunk went first";
  std::memset(again, 'd', 4);
  queue.submit(4);
  ASSERT_TRUE(queue.settled(10000));
  EXPECT_EQ(output, "aaaabbbbccccdddd");
  EXPECT_EQ(queue.written(), 16u);
}

}  // namespace
}  // namespace tinlock
