#include "conversion/line_block_writer.h"

#include <algorithm>
#include <system_error>

namespace ibconv {
namespace {

/// A thread writing into `sink`; none where no thread can be started (the
/// blocks are then written in turn).
std::unique_ptr<BlockWriterThread> StartWriterThread(ByteSink& sink) {
  try {
    return std::make_unique<BlockWriterThread>(sink);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

LineBlockWriter::LineBlockWriter(ByteSink& sink, std::size_t expected_size)
    : sink_(sink),
      block_size_(std::clamp(expected_size, kMinBlockSize, kMaxBlockSize)),
      blocks_{std::make_unique_for_overwrite<char[]>(block_size_ + kSlack),
              expected_size >= kWriteInBackgroundFrom ? std::make_unique_for_overwrite<char[]>(block_size_ + kSlack)
                                                      : nullptr},
      writer_(expected_size >= kWriteInBackgroundFrom ? StartWriterThread(sink) : nullptr),
      block_(blocks_[0].get()) {}

LineBlockWriter::~LineBlockWriter() = default;

void LineBlockWriter::Flush() {
  if (used_ == 0) return;
  Emit(block_, used_);
  used_ = 0;
  if (writer_) block_ = blocks_[block_ == blocks_[0].get() ? 1 : 0].get();  // the other is written
}

void LineBlockWriter::Finish() {
  Flush();
  if (writer_) writer_->Finish();
}

void LineBlockWriter::Emit(const char* data, std::size_t size) {
  if (writer_) {
    writer_->Hand(data, size);
  } else {
    sink_.Write(data, size);
  }
}

}  // namespace ibconv
