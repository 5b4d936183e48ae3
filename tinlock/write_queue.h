// The output's writes on a thread of their own, so that the pass reads and codes the next
// chunk while the last one is written: the two copies that the system makes of every byte,
// into the program and out of it, then run side by side. The chunks are written in the order
// they are handed over. The thread takes no signals (the main thread acts on them) and stops
// after the write under way when the queue goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tinlock {

// A buffer that starts on a page: the system copies whole pages into and out of it much faster.
struct FreePageBuffer {
  void operator()(uint8_t* p) const;
};
using PageBuffer = std::unique_ptr<uint8_t, FreePageBuffer>;
// size bytes from a page's start; empty when the memory cannot be had.
PageBuffer pageBuffer(std::size_t size);

class WriteQueue {
 public:
  // Writes some of data, as much as the output takes at once, into *put (more than 0 unless
  // it fails); returns 0 or the error number.
  using Write = std::function<int(const uint8_t* data, std::size_t size, std::size_t* put)>;

  WriteQueue(Write write, std::size_t chunkSize, std::size_t buffers);
  ~WriteQueue();
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // Takes the buffers and starts the thread; false when either cannot be had.
  bool start();
  // The buffer for the next chunk once one is free; nullptr when none is within timeoutMs,
  // and at once when a write has failed.
  uint8_t* nextBuffer(int timeoutMs);
  // Hands the buffer of nextBuffer, with its first size bytes filled, to the thread.
  void submit(std::size_t size);
  // Waits at most timeoutMs until every chunk handed over is written or a write has failed;
  // true once that is so.
  bool settled(int timeoutMs);
  // The bytes written so far: every write the output took, from the first chunk on.
  uint64_t written() const { return written_.load(std::memory_order_acquire); }
  // The error number of the write that failed, after which nothing more is written; else 0.
  // Asked before written(), it comes with the final count.
  int error() const { return error_.load(std::memory_order_acquire); }

 private:
  void writeChunks();

  Write write_;
  std::size_t chunkSize_;
  std::vector<PageBuffer> buffers_;
  std::vector<std::size_t> sizes_;
  std::mutex mutex_;
  std::condition_variable handedOver_;  // to the thread: a chunk, or the stop
  std::condition_variable finished_;    // to the pass: a chunk written, or a failure
  uint64_t submitted_ = 0;              // chunks handed over
  uint64_t done_ = 0;                   // chunks written
  std::atomic<bool> stop_{false};       // the queue goes: no more writes
  std::atomic<uint64_t> written_{0};
  std::atomic<int> error_{0};
  std::thread thread_;
};

}  // namespace tinlock
