// The conversion: a script rewritten as it streams by, a block at a time, never held whole in memory.
#ifndef IBCONV_CONVERSION_STREAM_REWRITE_H_
#define IBCONV_CONVERSION_STREAM_REWRITE_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"

namespace ibconv {

/// Writes the converted script into a sink in large blocks (a script of short lines costs few writes), every
/// line ended by CR LF, and reports the index of each line holding the key to `progress`, when given.
class ConvertedOutput : public LineVisitor {
 public:
  ConvertedOutput(ByteSink& sink, std::size_t expected_size, const ProgressReport& progress = {});
  void Read(const MaskedText& text) override;
  void Ruled(const RuledLine& line, const LineKeeper& keeper) override;
  void Finish(std::size_t lines) override;
  bool WantsLineNumbers() const override { return static_cast<bool>(progress_); }

 private:
  void Piece(std::string_view text);
  void Flush();

  ByteSink& sink_;
  ProgressReport progress_;
  const std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  bool open_line_ = false;  // the last byte written ended no line
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_STREAM_REWRITE_H_
