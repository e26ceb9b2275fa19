#include "conversion/stream_rewrite.h"

namespace ibconv {

// Room for the output's growth: CR LF for LF, and the edits.
ConvertedOutput::ConvertedOutput(ByteSink& sink, std::size_t expected_size, const ProgressReport& progress)
    : out_(sink, expected_size + expected_size / 8), progress_(progress) {}

void ConvertedOutput::Read(const MaskedText& text) {
  if (text.ruled) return;  // written whole by Ruled
  out_.Text(text);
  open_line_ = !text.EndsLine();
}

void ConvertedOutput::Ruled(const RuledLine& line, const LineKeeper& /*keeper*/) {
  if (line.edit.holds_key && progress_) progress_(line.number);
  out_.EditedLine(line.text, line.edit);
  open_line_ = false;
}

void ConvertedOutput::Finish(std::size_t /*lines*/) {
  if (open_line_) out_.EndLine();  // the last line, which had no line end
  out_.Finish();
}

void RewriteStream(ByteSource& in, ByteSink& sink, std::size_t expected_size, const ProgressReport& progress, std::size_t block_size, LineRule rule) {
  ConvertedOutput output(sink, expected_size, progress);
  WalkLines(in, expected_size, {&output}, block_size, rule);
}

}  // namespace ibconv
