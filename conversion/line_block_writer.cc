#include "conversion/line_block_writer.h"

#include <algorithm>

namespace ibconv {

LineBlockWriter::LineBlockWriter(ByteSink& sink, std::size_t expected_size)
    : sink_(sink),
      block_size_(std::clamp(expected_size, kMinBlockSize, kMaxBlockSize)),
      block_storage_(std::make_unique_for_overwrite<char[]>(block_size_ + kSlack)),
      block_(block_storage_.get()) {}

void LineBlockWriter::Flush() {
  if (used_ == 0) return;
  Emit(block_, used_);
  used_ = 0;
}

void LineBlockWriter::Finish() { Flush(); }

void LineBlockWriter::Emit(const char* data, std::size_t size) { sink_.Write(data, size); }

}  // namespace ibconv
