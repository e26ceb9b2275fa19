#include "conversion/stream_rewrite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_block_writer.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// The end of the last whole line in [begin, end): past its LF, or past a CR
/// known to end a line (a CR as the very last byte may be the first half of a
/// CR LF); `begin` when no line is whole. `at_end`, all lines are whole.
/// [begin, from) is known to hold no line end, so a long line read in many
/// pieces is not searched again for each.
const char* EndOfWholeLines(const char* begin, const char* from, const char* end, bool at_end) {
  if (at_end) return end;
  const char* p = end;
  if (p != from && p[-1] == '\r') --p;
  while (p != from && p[-1] != '\r' && p[-1] != '\n') --p;
  return p == from ? begin : p;
}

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
        RewriteLineAfterKey(scratch_);
        follows_key_ = key.FindIn(scratch_) != std::string_view::npos;
        if (follows_key_) RewriteKeyLine(scratch_);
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

// The least room read into, when a script is expected to be smaller.
constexpr std::size_t kSmallestRoom = 4 << 10;

// Given up: the file is converted the other way.
struct StreamingAbandoned {};

}  // namespace

bool RewriteStream(ByteSource& in, ByteSink& sink, std::size_t expected_size, std::size_t block_size) {
  // Room for the output's growth: CR LF for LF, and the edits.
  LineBlockWriter out(sink, expected_size + expected_size / 8);
  LineRewriter rewriter(out);
  ByteBuffer buffer;
  // A small script needs no more room than its size (and a line end past it).
  buffer.Reserve(std::min(block_size, std::max(expected_size + 1, kSmallestRoom)));
  for (bool at_end = false; !at_end;) {
    // The buffer holds the start of a line first, and room behind it.
    const std::size_t held = buffer.size();
    const std::size_t got = in.Read(buffer.mutable_data() + held, buffer.capacity() - held);
    at_end = got == 0;
    if (std::memchr(buffer.data() + held, '\0', got) != nullptr) return false;
    const char* const begin = buffer.data();
    const char* const end = begin + held + got;
    // What was held holds no line end, but for a CR last, held back.
    const char* const stop = EndOfWholeLines(begin, begin + (held > 0 ? held - 1 : 0), end, at_end);
    rewriter.Lines(begin, end, stop);
    // What follows the whole lines is the start of the next one.
    const std::size_t rest = static_cast<std::size_t>(end - stop);
    if (rest != 0 && stop != begin) std::memmove(buffer.mutable_data(), stop, rest);
    buffer.Resize(rest);
    // One line filling the room: it grows (by realloc, which large blocks
    // need not be copied for).
    if (rest == buffer.capacity()) buffer.Reserve(2 * rest);
  }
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
