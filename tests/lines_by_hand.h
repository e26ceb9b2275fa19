// Hands a script to a LineVisitor as the one pass over the lines does, but
// cut into runs of at most a chosen number of lines, each in memory of
// exactly its own size (so that AddressSanitizer catches a read past what a
// visitor may read), and masked by the SQL reader in pieces of a chosen size.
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
#include "conversion/whole_lines.h"
#include "sql/sql_reader.h"

namespace ibconv {

/// Visits `text` (which holds no NUL) in runs of at most `run_lines` lines,
/// each readable `extra` bytes past its last line (as a block read goes on
/// into the next line), its masks read `piece` bytes at a time. A line is
/// ruled when it holds the key or follows one.
inline void WalkLinesByHand(std::string_view text, LineVisitor& visitor,
                            std::size_t run_lines = std::numeric_limits<std::size_t>::max(),
                            std::size_t extra = 0, std::size_t piece = 100) {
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
  struct Masked {
    std::size_t at;  // in the run
    std::size_t size;
    std::vector<SqlWindow> windows;
    std::string terminator;
  };
  class CopyKeeper final : public LineKeeper {
   public:
    KeptText Keep(std::string_view kept) const override {
      auto copy = std::make_shared<const std::string>(kept);
      return KeptText{copy, *copy};
    }
  } keeper;
  SqlReader reader;
  Follows previous = Follows::kNothing;
  for (std::size_t first = 0; first < lines.size();) {
    const std::size_t last = first + std::min(run_lines, lines.size() - first) - 1;
    const std::size_t begin = lines[first].begin;
    const std::size_t stop = lines[last].next;
    const std::size_t end = std::min(text.size(), stop + extra);
    const std::unique_ptr<char[]> held(new char[end - begin]);
    std::memcpy(held.get(), text.data() + begin, end - begin);
    const char* const run = held.get();
    std::vector<Masked> masked;
    for (std::size_t at = 0; at < stop - begin; at += piece) {
      const std::size_t size = std::min(piece, stop - begin - at);
      Masked part{at, size, std::vector<SqlWindow>(SqlReader::WindowsFor(size)), {}};
      reader.Read(run + at, size, run + (stop - begin), part.windows.data());
      part.terminator = reader.terminator();
      masked.push_back(std::move(part));
    }
    // Hands the bytes [from, to) of the run on, a masked part at a time.
    auto hand = [&](std::size_t from, std::size_t to, bool ruled) {
      for (const Masked& part : masked) {
        const std::size_t lo = std::max(from, part.at);
        const std::size_t hi = std::min(to, part.at + part.size);
        if (lo >= hi) continue;
        const auto line = std::upper_bound(lines.begin(), lines.end(), begin + lo,
                                           [](std::size_t at, const Line& l) { return at < l.begin; }) -
                          lines.begin() - 1;
        visitor.Read(MaskedText{run + part.at, part.windows.data(), run + lo, run + hi, run, run + (stop - begin),
                                static_cast<std::size_t>(line), ruled, part.terminator});
      }
    };
    std::size_t untouched = first;
    auto hand_untouched = [&](std::size_t upto) {
      if (untouched == upto) return;
      const std::size_t from = lines[untouched].begin - begin;
      const std::size_t to = upto <= last ? lines[upto].begin - begin : stop - begin;
      hand(from, to, false);
      visitor.Untouched(run + from, run + to, keeper);
    };
    for (std::size_t i = first; i <= last; ++i) {
      const Line& line = lines[i];
      const std::string_view before = text.substr(line.begin, line.end - line.begin);
      if (previous == Follows::kNothing && ForeignKeyNeedle().FindIn(before) == std::string_view::npos) continue;
      hand_untouched(i);
      const LineEdit edit = RuleFor(before, previous);
      const RuledLine ruled{i, std::string_view(run + (line.begin - begin), before.size()),
                            std::string_view(run + (line.end - begin), line.next - line.end), edit, edit};
      visitor.Ruled(ruled, keeper);
      hand(line.begin - begin, line.next - begin, true);
      previous = ruled.edit.next();
      untouched = i + 1;
    }
    hand_untouched(last + 1);
    first = last + 1;
  }
  visitor.Finish(lines.size());
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_LINES_BY_HAND_H_
