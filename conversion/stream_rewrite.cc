#include "conversion/stream_rewrite.h"

#include <new>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_block_writer.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// The pass over whole lines, carrying across blocks whether the last line
/// seen held the key.
class LineRewriter {
 public:
  explicit LineRewriter(LineBlockWriter& out) : out_(out) {}

  /// Converts the lines of [p, end) that start before `stop`, a line start.
  void Lines(const char* p, const char* end, const char* stop) {
    const NoCaseNeedle& key = ForeignKeyNeedle();
    while (p < stop) {
      if (follows_key_) {
        // The line after a key line: its edits, and then it is tested itself.
        const char* const line_end = FindLineEnd(p, end);
        scratch_.assign(p, line_end);
        follows_key_ = RewriteLine(scratch_, true).holds_key;
        out_.Line(scratch_);
        p = SkipLineEnd(line_end, end);
        continue;
      }
      // The key holds no line end, so a hit lies inside one line, and every
      // line before that one passes through.
      const std::size_t hit = key.FindIn(std::string_view(p, static_cast<std::size_t>(stop - p)));
      if (hit == std::string_view::npos) {
        out_.LinesBefore(p, end, stop);
        return;
      }
      const char* line = p + hit;
      while (line > p && line[-1] != '\r' && line[-1] != '\n') --line;
      p = out_.LinesBefore(p, end, line);
      const char* const line_end = FindLineEnd(line, end);
      scratch_.assign(line, line_end);
      RewriteKeyLine(scratch_);
      out_.Line(scratch_);
      follows_key_ = true;
      p = SkipLineEnd(line_end, end);
    }
  }

 private:
  LineBlockWriter& out_;
  bool follows_key_ = false;
  std::string scratch_;  // the line being edited, kept to allocate nothing per line
};

// Given up: the file is converted the other way.
struct StreamingAbandoned {};

}  // namespace

bool RewriteStream(ByteSource& in, ByteSink& sink, std::size_t expected_size, std::size_t block_size) {
  // Room for the output's growth: CR LF for LF, and the edits.
  LineBlockWriter out(sink, expected_size + expected_size / 8);
  LineRewriter rewriter(out);
  const std::size_t nul = ReadWholeLines(in, expected_size, block_size,
                                         [&rewriter](const char* begin, const char* end, const char* stop) {
                                           rewriter.Lines(begin, end, stop);
                                         });
  if (nul != std::string_view::npos) return false;
  out.Finish();
  return true;
}

bool TryConvertFileStreaming(const std::string& source, const std::string& target) {
  FileVersion read;
  const auto produce = [&source, &read](ByteSink& sink) {
    const bool opened = ReadFileInBlocks(
        source,
        [&sink](ByteSource& in, std::size_t size) {
          if (!RewriteStream(in, sink, size)) throw StreamingAbandoned();
        },
        &read);
    if (!opened) throw StreamingAbandoned();
  };
  BeforeRename in_place_check;
  if (source == target) in_place_check = [&source, &read] { CheckPathStillNames(source, read); };
  try {
    return ReplaceFileByRename(target, produce, in_place_check);
  } catch (const StreamingAbandoned&) {
  } catch (const ScriptError&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

}  // namespace ibconv
