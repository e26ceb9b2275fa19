#include "conversion/stream_rewrite.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ibconv {
namespace {

constexpr std::size_t kMinBlockSize = 4 << 10;
constexpr std::size_t kMaxBlockSize = 256 << 10;
// Room past a block's end: a window of 64 bytes grows to at most 128, and a stretch between two line ends is
// copied 64 bytes at a time, past its end.
constexpr std::size_t kWindowRoom = 128 + 64;

}  // namespace

// Room for the output's growth: CR LF for LF, and the edits.
ConvertedOutput::ConvertedOutput(ByteSink& sink, std::size_t expected_size, const ProgressReport& progress)
    : sink_(sink),
      progress_(progress),
      block_size_(std::clamp(expected_size + expected_size / 8, kMinBlockSize, kMaxBlockSize)),
      block_(std::make_unique_for_overwrite<char[]>(block_size_ + kWindowRoom)) {}

void ConvertedOutput::Piece(std::string_view text) {
  if (used_ + text.size() > block_size_) {
    Flush();
    if (text.size() > block_size_) {
      sink_.Write(text.data(), text.size());
      return;
    }
  }
  if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

// The bytes of `text` as they are, but for each line end of one byte, which becomes CR LF.
void ConvertedOutput::Read(const MaskedText& text) {
  if (text.ruled) return;  // written whole by Ruled
  char* out = block_.get() + used_;
  const char* const full = block_.get() + block_size_ - kWindowRoom;
  text.ForEachWindow([&](std::size_t k, std::uint64_t valid) {
    if (out > full) {
      used_ = static_cast<std::size_t>(out - block_.get());
      Flush();
      out = block_.get();
    }
    const char* const window = text.base + 64 * k;
    // A copy of a constant 64 bytes, where the run has them, is a few vector moves, not a call.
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
  open_line_ = !text.EndsLine();
}

// Piece by piece: a long line is never copied whole.
void ConvertedOutput::Ruled(const RuledLine& line, const LineKeeper& /*keeper*/) {
  if (line.edit.holds_key && progress_) progress_(line.number);
  ForEachEditedPiece(line.text, line.edit, [this](std::string_view piece) { Piece(piece); });
  Piece("\r\n");
  open_line_ = false;
}

void ConvertedOutput::Finish(std::size_t /*lines*/) {
  if (open_line_) Piece("\r\n");  // the last line, which had no line end
  Flush();
}

void ConvertedOutput::Flush() {
  if (used_ == 0) return;
  sink_.Write(block_.get(), used_);
  used_ = 0;
}

}  // namespace ibconv
