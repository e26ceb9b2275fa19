// Writing a large output from a second thread, so that the next block of it is
// produced while the last one goes to the file.
#ifndef IBCONV_CONVERSION_BLOCK_WRITER_THREAD_H_
#define IBCONV_CONVERSION_BLOCK_WRITER_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

#include "conversion/file_io.h"

namespace ibconv {

/// Writes blocks into a sink one at a time, in the order they are handed over,
/// from a thread of its own.
class BlockWriterThread {
 public:
  /// Starts the thread, which writes into `sink` (used by no one else meanwhile).
  explicit BlockWriterThread(ByteSink& sink);
  /// Stops the thread once the block in hand is written; an error from it is
  /// dropped (Finish reports it).
  ~BlockWriterThread();
  BlockWriterThread(const BlockWriterThread&) = delete;
  BlockWriterThread& operator=(const BlockWriterThread&) = delete;

  /// Waits until the block handed over before is written, then hands over the
  /// `size` bytes at `data`, which must stay as they are until the next Hand
  /// or Finish returns. Throws what writing an earlier block threw.
  void Hand(const char* data, std::size_t size);

  /// Waits until every block handed over is written; throws what writing one
  /// of them threw.
  void Finish();

 private:
  /// Waits, with `lock` held, until no block is in hand; rethrows an error.
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock);
  void Run();

  ByteSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;  // the block in hand, if any
  std::size_t size_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the rest is set up
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_BLOCK_WRITER_THREAD_H_
