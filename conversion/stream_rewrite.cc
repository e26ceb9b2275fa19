#include "conversion/stream_rewrite.h"

#include <string>

#include "conversion/byte_scan.h"
#include "conversion/line_block_writer.h"

namespace ibconv {
namespace {

/// The pass over whole lines, carrying across blocks whether the last line
/// seen held the key, and, when progress is asked for, the line's index.
class LineRewriter {
 public:
  LineRewriter(LineBlockWriter& out, const ProgressReport& progress) : out_(out), progress_(progress) {}

  /// Converts the lines of [p, end) that start before `stop`, a line start.
  void Lines(const char* p, const char* end, const char* stop) {
    const NoCaseNeedle& key = ForeignKeyNeedle();
    while (p < stop) {
      if (follows_key_) {
        // The line after a key line: its edits, and then it is tested itself.
        const char* const line_end = FindLineEnd(p, end);
        scratch_.assign(p, line_end);
        follows_key_ = RewriteLine(scratch_, true).holds_key;
        if (follows_key_) Report();
        out_.Line(scratch_);
        p = SkipLineEnd(line_end, end);
        ++line_index_;
        continue;
      }
      // The key holds no line end, so a hit lies inside one line, and every
      // line before that one passes through.
      const std::size_t hit = key.FindIn(std::string_view(p, static_cast<std::size_t>(stop - p)));
      if (hit == std::string_view::npos) {
        if (progress_) line_index_ += CountLineEnds(p, stop, end);
        out_.LinesBefore(p, end, stop);
        return;
      }
      const char* line = p + hit;
      while (line > p && line[-1] != '\r' && line[-1] != '\n') --line;
      if (progress_) line_index_ += CountLineEnds(p, line, end);
      p = out_.LinesBefore(p, end, line);
      const char* const line_end = FindLineEnd(line, end);
      scratch_.assign(line, line_end);
      RewriteKeyLine(scratch_);
      Report();
      out_.Line(scratch_);
      follows_key_ = true;
      p = SkipLineEnd(line_end, end);
      ++line_index_;
    }
  }

 private:
  void Report() {
    if (progress_) progress_(line_index_);
  }

  LineBlockWriter& out_;
  const ProgressReport& progress_;
  std::size_t line_index_ = 0;  // of the line at hand; counted only for progress
  bool follows_key_ = false;
  std::string scratch_;  // the line being edited, kept to allocate nothing per line
};

}  // namespace

std::size_t RewriteStream(ByteSource& in, ByteSink& sink, std::size_t expected_size, const ProgressReport& progress,
                          std::size_t block_size) {
  // Room for the output's growth: CR LF for LF, and the edits.
  LineBlockWriter out(sink, expected_size + expected_size / 8);
  LineRewriter rewriter(out, progress);
  const std::size_t nul = ReadWholeLines(in, expected_size, block_size,
                                         [&rewriter](const char* begin, const char* end, const char* stop) {
                                           rewriter.Lines(begin, end, stop);
                                         });
  if (nul == std::string_view::npos) out.Finish();
  return nul;
}

std::size_t ReendLines(ByteSource& in, ByteSink& sink, std::size_t expected_size, std::size_t block_size) {
  LineBlockWriter out(sink, expected_size + expected_size / 8);
  const std::size_t nul = ReadWholeLines(in, expected_size, block_size,
                                         [&out](const char* begin, const char* end, const char* stop) {
                                           out.LinesBefore(begin, end, stop);
                                         });
  if (nul == std::string_view::npos) out.Finish();
  return nul;
}

}  // namespace ibconv
