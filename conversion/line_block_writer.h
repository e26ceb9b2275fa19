// Gathering output lines, each followed by CR LF, into large blocks.
#ifndef IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_
#define IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"

namespace ibconv {

/// Gathers the output, every line followed by CR LF, into large blocks for a
/// sink, so a script of short lines costs few writes.
class LineBlockWriter {
 public:
  /// Writes to `sink` about `expected_size` bytes in all (blocks are no larger).
  LineBlockWriter(ByteSink& sink, std::size_t expected_size);
  LineBlockWriter(const LineBlockWriter&) = delete;
  LineBlockWriter& operator=(const LineBlockWriter&) = delete;

  /// Adds `line` with `edit` done and its CR LF, piece by piece: a long line
  /// is never copied whole.
  void EditedLine(std::string_view line, const LineEdit& edit);

  /// Adds the bytes of `text` as they are, but for each line end of one byte,
  /// which becomes CR LF.
  void Text(const MaskedText& text);

  /// Ends the last line added by Text, which has no line end, with CR LF.
  void EndLine() { Piece("\r\n"); }

  /// Sends on what is gathered.
  void Finish();

 private:
  /// Adds `text`.
  void Piece(std::string_view text);

  ByteSink& sink_;
  const std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_
