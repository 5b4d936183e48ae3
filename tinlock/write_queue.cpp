#include "tinlock/write_queue.h"

#if !defined(_WIN32)
#include <signal.h>
#endif

#include <chrono>
#include <new>
#include <system_error>

namespace tinlock {
namespace {

constexpr std::align_val_t kPage{4096};

#if !defined(_WIN32)
// Every signal that comes from outside goes to the main thread, whose console acts on it; a
// thread's own faults cannot be put off, and their handlers still restore the terminal.
sigset_t outsideSignals() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
  return set;
}
#endif

}  // namespace

void FreePageBuffer::operator()(uint8_t* p) const {
  ::operator delete[](p, kPage);
}

PageBuffer pageBuffer(std::size_t size) {
  return PageBuffer(static_cast<uint8_t*>(::operator new[](size, kPage, std::nothrow)));
}

WriteQueue::WriteQueue(Write write, std::size_t chunkSize, std::size_t buffers)
    : write_(std::move(write)), chunkSize_(chunkSize), sizes_(buffers) {}

WriteQueue::~WriteQueue() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  handedOver_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool WriteQueue::start() {
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    buffers_.push_back(pageBuffer(chunkSize_));
    if (!buffers_.back()) return false;
  }
#if !defined(_WIN32)
  // The thread starts with the mask of the thread that makes it: none of its signals come
  // before it has the mask of its own.
  const sigset_t blocked = outsideSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
#endif
  try {
    thread_ = std::thread(&WriteQueue::writeChunks, this);
  } catch (const std::system_error&) {
  }
#if !defined(_WIN32)
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
  return thread_.joinable();
}

uint8_t* WriteQueue::nextBuffer(int timeoutMs) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return error() != 0 || submitted_ - done_ < buffers_.size(); };
  if (!finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready) || error() != 0) {
    return nullptr;
  }
  return buffers_[submitted_ % buffers_.size()].get();
}

void WriteQueue::submit(std::size_t size) {
  {
    const std::lock_guard lock(mutex_);
    sizes_[submitted_ % buffers_.size()] = size;
    ++submitted_;
  }
  handedOver_.notify_one();
}

bool WriteQueue::settled(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return error() != 0 || done_ == submitted_; });
}

void WriteQueue::writeChunks() {
  for (uint64_t chunk = 0;; ++chunk) {
    const uint8_t* data;
    std::size_t size;
    {
      std::unique_lock lock(mutex_);
      handedOver_.wait(lock, [&] { return stop_ || submitted_ > chunk; });
      if (stop_) return;
      data = buffers_[chunk % buffers_.size()].get();
      size = sizes_[chunk % buffers_.size()];
    }
    for (std::size_t done = 0; done < size && !stop_;) {
      std::size_t put = 0;
      if (const int error = write_(data + done, size - done, &put)) {
        {
          const std::lock_guard lock(mutex_);
          error_.store(error, std::memory_order_release);
        }
        finished_.notify_one();
        return;
      }
      done += put;
      written_.fetch_add(put, std::memory_order_release);
    }
    {
      const std::lock_guard lock(mutex_);
      done_ = chunk + 1;
    }
    finished_.notify_one();
  }
}

}  // namespace tinlock
