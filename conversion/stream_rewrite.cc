/*
 * Writes a script with CR LF line ends, either converted or otherwise unchanged. RewriteStream
 * walks the lines with a ConvertedOutput as visitor, while ReendLines hands whole runs straight to
 * a LineBlockWriter.
 */
#include "conversion/stream_rewrite.h"

namespace ibconv {

// Room for the output's growth: CR LF for LF, and the edits.
ConvertedOutput::ConvertedOutput(ByteSink& sink, std::size_t expected_size, const ProgressReport& progress)
    : out_(sink, expected_size + expected_size / 8), progress_(progress) {}

void ConvertedOutput::Untouched(const char* p, const char* end, const char* stop, std::size_t /*first*/) {
  out_.LinesBefore(p, end, stop);
}

void ConvertedOutput::Ruled(std::size_t number, std::string_view before, std::string_view /*after*/,
                            std::string_view /*line_end*/, const LineEdit& edit) {
  // Reported for holding the key, whether or not the text changes, and before the line is written.
  if (edit.holds_key && progress_) progress_(number);
  out_.EditedLine(before, edit);
}

void ConvertedOutput::Finish(std::size_t /*lines*/) { out_.Finish(); }

void RewriteStream(ByteSource& in, ByteSink& sink, std::size_t expected_size, const std::string& name,
                   const ProgressReport& progress, std::size_t block_size) {
  ConvertedOutput output(sink, expected_size, progress);
  WalkLines(in, expected_size, name, {&output}, block_size);
}

void ReendLines(ByteSource& in, ByteSink& sink, std::size_t expected_size, const std::string& name,
                std::size_t block_size) {
  // The extra eighth covers an added CR per line if lines average eight bytes or more: 8 with LF
  // become 9.
  LineBlockWriter out(sink, expected_size + expected_size / 8);
  ReadWholeLines(in, expected_size, name, block_size,
                 [&out](const char* begin, const char* end, const char* stop, const LineKeeper& /*keeper*/) {
                   out.LinesBefore(begin, end, stop);
                 });
  // Not reached when a NUL byte makes ReadWholeLines throw.
  out.Finish();
}

}  // namespace ibconv
