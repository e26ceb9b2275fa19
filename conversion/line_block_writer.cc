#include "conversion/line_block_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ibconv {
namespace {

constexpr std::size_t kMinBlockSize = 4 << 10;
constexpr std::size_t kMaxBlockSize = 256 << 10;
// Room past a block's end: a window of 64 bytes grows to at most 128, and a
// stretch between two line ends is copied 64 bytes at a time, past its end.
constexpr std::size_t kWindowRoom = 128 + 64;

}  // namespace

LineBlockWriter::LineBlockWriter(ByteSink& sink, std::size_t expected_size)
    : sink_(sink),
      block_size_(std::clamp(expected_size, kMinBlockSize, kMaxBlockSize)),
      block_(std::make_unique_for_overwrite<char[]>(block_size_ + kWindowRoom)) {}

void LineBlockWriter::Piece(std::string_view text) {
  if (used_ + text.size() > block_size_) {
    Finish();
    if (text.size() > block_size_) {
      sink_.Write(text.data(), text.size());
      return;
    }
  }
  if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void LineBlockWriter::EditedLine(std::string_view line, const LineEdit& edit) {
  ForEachEditedPiece(line, edit, [this](std::string_view piece) { Piece(piece); });
  Piece("\r\n");
}

void LineBlockWriter::Text(const MaskedText& text) {
  char* out = block_.get() + used_;
  const char* const full = block_.get() + block_size_ - kWindowRoom;
  text.ForEachWindow([&](std::size_t k, std::uint64_t valid) {
    if (out > full) {
      used_ = static_cast<std::size_t>(out - block_.get());
      Finish();
      out = block_.get();
    }
    const char* const window = text.base + 64 * k;
    // Bytes of the run may be read 64 at a time where 64 remain in it: a
    // copy of a constant 64 bytes is a few vector moves, not a call.
    const bool wide = text.run_stop - window >= 128;
    auto copy = [&](const char* from, const char* until) {
      if (wide)
        std::memcpy(out, from, 64);
      else
        std::memcpy(out, from, static_cast<std::size_t>(until - from));
      out += until - from;
    };
    const char* from = window + std::countr_zero(valid);
    for (std::uint64_t bare = text.windows[k].bare_line_ends & valid; bare != 0; bare &= bare - 1) {
      const char* const line_end = window + std::countr_zero(bare);
      copy(from, line_end);
      *out++ = '\r';
      *out++ = '\n';
      from = line_end + 1;
    }
    copy(from, window + (64 - std::countl_zero(valid)));
  });
  used_ = static_cast<std::size_t>(out - block_.get());
}

void LineBlockWriter::Finish() {
  if (used_ == 0) return;
  sink_.Write(block_.get(), used_);
  used_ = 0;
}

}  // namespace ibconv
