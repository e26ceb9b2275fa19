// Hands a script's lines to a LineVisitor as the one pass over the lines
// does, cut into runs of at most a chosen number of lines, each run and each
// ruled line in memory of exactly its own size, so that AddressSanitizer
// catches a read past what a visitor may read.
#ifndef IBCONV_TESTS_LINES_BY_HAND_H_
#define IBCONV_TESTS_LINES_BY_HAND_H_

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"

namespace ibconv {

/// Visits the lines of `text` (which holds no NUL): a ruled line for each
/// line holding the key or following one, the others in runs of at most
/// `run_lines` lines, each readable `extra` bytes past its last line (as a
/// block read goes on into the next line). A ruled line's text is held
/// without its line end after it, which WalkLines hands on.
inline void WalkLinesByHand(std::string_view text, LineVisitor& visitor,
                            std::size_t run_lines = std::numeric_limits<std::size_t>::max(),
                            std::size_t extra = 0) {
  struct Line {
    std::size_t begin, end, next;  // text, its line end, the next line
  };
  std::vector<Line> lines;
  for (std::size_t at = 0; at < text.size();) {
    Line line{at, at, at};
    while (line.end < text.size() && text[line.end] != '\r' && text[line.end] != '\n') ++line.end;
    line.next = line.end;
    if (line.next < text.size() && text[line.next] == '\r') ++line.next;
    if (line.next < text.size() && text[line.next] == '\n') ++line.next;
    lines.push_back(line);
    at = line.next;
  }
  auto holds_key = [&](const Line& line) {
    return ForeignKeyNeedle().FindIn(text.substr(line.begin, line.end - line.begin)) != std::string_view::npos;
  };
  auto copy = [](std::string_view bytes) {
    std::unique_ptr<char[]> held(new char[bytes.size()]);
    if (!bytes.empty()) std::memcpy(held.get(), bytes.data(), bytes.size());
    return held;
  };
  Follows previous = Follows::kNothing;
  for (std::size_t i = 0; i < lines.size();) {
    if (previous != Follows::kNothing || holds_key(lines[i])) {
      const Line& line = lines[i];
      const std::string_view before = text.substr(line.begin, line.end - line.begin);
      const std::unique_ptr<char[]> held = copy(before);
      const LineEdit edit = RuleFor(before, previous);
      std::string after;
      AppendEdited(before, edit, after);
      visitor.Ruled(i, std::string_view(held.get(), before.size()), after,
                    text.substr(line.end, line.next - line.end), edit);
      previous = edit.next();
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < lines.size() && j - i < run_lines && !holds_key(lines[j])) ++j;
    const std::size_t begin = lines[i].begin;
    const std::size_t stop = lines[j - 1].next;
    const std::size_t end = std::min(text.size(), stop + extra);
    const std::unique_ptr<char[]> held = copy(text.substr(begin, end - begin));
    visitor.Untouched(held.get(), held.get() + (end - begin), held.get() + (stop - begin), i);
    i = j;
  }
  visitor.Finish(lines.size());
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_LINES_BY_HAND_H_
