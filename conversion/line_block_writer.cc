/*
 * Gathers output text in one fixed buffer and hands it to the sink whenever the next text would
 * not fit. Line adds CR LF, Piece adds bare text, and EditedLine and LinesBefore are built on
 * these two. Destruction sends nothing on, so a caller has to end with Finish or the last gathered
 * bytes are lost.
 */
#include "conversion/line_block_writer.h"

#include <algorithm>
#include <cstring>

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

constexpr std::size_t kMinBlockSize = 4 << 10;
constexpr std::size_t kMaxBlockSize = 256 << 10;

}  // namespace

LineBlockWriter::LineBlockWriter(ByteSink& sink, std::size_t expected_size)
    : sink_(sink),
      block_size_(std::clamp(expected_size, kMinBlockSize, kMaxBlockSize)),
      block_(std::make_unique_for_overwrite<char[]>(block_size_)) {}

void LineBlockWriter::Line(std::string_view line) {
  // The 2 is for CR LF: with a 4096-byte block a line of 4094 bytes still fits, one of 4095 goes
  // straight to the sink.
  if (used_ + line.size() + 2 > block_size_) {
    Finish();
    if (line.size() + 2 > block_size_) {
      sink_.Write(line.data(), line.size());  // its CR LF starts the next block
      line = {};
    }
  }
  char* out = block_.get() + used_;
  if (!line.empty()) std::memcpy(out, line.data(), line.size());  // an empty line may have no data
  out[line.size()] = '\r';
  out[line.size() + 1] = '\n';
  used_ += line.size() + 2;
}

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
  std::size_t from = 0;
  // Splices must be in ascending order without overlap: splice.at - from is unsigned and would
  // wrap.
  for (int i = 0; i < edit.splice_count; ++i) {
    const Splice& splice = edit.splices[static_cast<std::size_t>(i)];
    Piece(line.substr(from, splice.at - from));
    Piece(splice.text);
    from = splice.at + splice.length;
  }
  Line(line.substr(from));
}

const char* LineBlockWriter::LinesBefore(const char* p, const char* end, const char* stop) {
  while (p < stop) {
    const char* const line_end = FindLineEnd(p, end);
    Line(std::string_view(p, static_cast<std::size_t>(line_end - p)));
    p = SkipLineEnd(line_end, end);
  }
  return stop;
}

void LineBlockWriter::Finish() {
  if (used_ == 0) return;
  sink_.Write(block_.get(), used_);
  used_ = 0;
}

}  // namespace ibconv
