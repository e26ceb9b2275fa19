/*
 * Passes blocks through a single slot from the producing thread to the writing one. Hand fills the
 * slot and sets busy_; Run writes the block and clears busy_. mutex_ guards the slot, both flags
 * and error_, while changed_ wakes either side.
 */
#include "conversion/block_writer_thread.h"

namespace ibconv {

BlockWriterThread::BlockWriterThread(ByteSink& sink) : sink_(sink), thread_([this] { Run(); }) {}

BlockWriterThread::~BlockWriterThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Run tests busy_ before it returns, so a block already handed over is still written before
    // join ends.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BlockWriterThread::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
  if (error_) {
    // Once a write failed the file is incomplete: no later block is written.
    std::rethrow_exception(error_);
  }
}

void BlockWriterThread::Hand(const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntilIdle(lock);
  data_ = data;
  size_ = size;
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
}

void BlockWriterThread::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntilIdle(lock);
}

void BlockWriterThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;  // stopping with nothing in hand
    const char* data = data_;
    const std::size_t size = size_;
    // Unlocked, the write overlaps the caller's work; busy_ stays true, so Hand cannot replace the
    // slot.
    lock.unlock();
    std::exception_ptr error;
    try {
      sink_.Write(data, size);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    // Stored before busy_ clears, so the woken waiter sees the failure.
    if (error && !error_) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace ibconv
