#include "conversion/line_walk.h"

#include <vector>

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

/// The pass, carrying across blocks what the last line was and its number.
class Walk {
 public:
  explicit Walk(std::initializer_list<LineVisitor*> visitors) : visitors_(visitors) {
    for (LineVisitor* visitor : visitors_) {
      wants_edited_text_ = wants_edited_text_ || visitor->WantsEditedText();
      counts_lines_ = counts_lines_ || visitor->WantsLineNumbers();
    }
  }

  /// Takes the lines of [p, end) that start before `stop`, a line start,
  /// which the visitors keep past this run by `keeper`.
  void Lines(const char* p, const char* end, const char* stop, const LineKeeper& keeper) {
    const Keeping keeping(visitors_, keeper);
    while (p < stop) {
      if (previous_ == Follows::kNothing) {
        // The key holds no line end, so a hit lies inside one line, and every
        // line before that one is left alone.
        const std::size_t hit = ForeignKeyNeedle().FindIn(std::string_view(p, static_cast<std::size_t>(stop - p)));
        const char* line = hit == std::string_view::npos ? stop : p + hit;
        while (line > p && line[-1] != '\r' && line[-1] != '\n') --line;
        PassOver(p, end, line);
        p = line;
        if (p == stop) return;
      }
      p = Rule(p, end);
    }
  }

  void Finish() {
    for (LineVisitor* visitor : visitors_) visitor->Finish(number_);
  }

 private:
  // The visitors keep lines by a keeper while this lives, which lives no
  // longer than the run the keeper serves.
  class Keeping {
   public:
    Keeping(const std::vector<LineVisitor*>& visitors, const LineKeeper& keeper) : visitors_(visitors) {
      for (LineVisitor* visitor : visitors_) visitor->KeepLinesBy(&keeper);
    }
    ~Keeping() {
      for (LineVisitor* visitor : visitors_) visitor->KeepLinesBy(nullptr);
    }
    Keeping(const Keeping&) = delete;
    Keeping& operator=(const Keeping&) = delete;

   private:
    const std::vector<LineVisitor*>& visitors_;
  };

  void PassOver(const char* p, const char* end, const char* stop) {
    if (p == stop) return;
    for (LineVisitor* visitor : visitors_) visitor->Untouched(p, end, stop, number_);
    if (!counts_lines_) return;
    number_ += CountLineEnds(p, stop, end);
    if (stop == end && !EndsLineAt(end - 1, end)) ++number_;  // the last line, without a line end
  }

  // The line at `p`: the rule's edits, handed on; returns where the next starts.
  const char* Rule(const char* p, const char* end) {
    const char* const line_end = FindLineEnd(p, end);
    const char* const next = SkipLineEnd(line_end, end);
    const std::string_view before(p, static_cast<std::size_t>(line_end - p));
    const LineEdit edit = RuleFor(before, previous_);
    std::string_view after = before;
    if (edit.changed() && wants_edited_text_) {
      edited_.clear();
      AppendEdited(before, edit, edited_);
      after = edited_;
    }
    const std::string_view ending(line_end, static_cast<std::size_t>(next - line_end));
    for (LineVisitor* visitor : visitors_) visitor->Ruled(number_, before, after, ending, edit);
    previous_ = edit.next();
    number_ += counts_lines_;
    return next;
  }

  const std::vector<LineVisitor*> visitors_;
  bool wants_edited_text_ = false;
  bool counts_lines_ = false;
  Follows previous_ = Follows::kNothing;
  std::size_t number_ = 0;  // of the line at hand, from 0
  std::string edited_;      // the edited line, kept to allocate nothing per line
};

}  // namespace

void WalkLines(ByteSource& in, std::size_t expected_size, const std::string& name,
               std::initializer_list<LineVisitor*> visitors, std::size_t block_size) {
  Walk walk(visitors);
  ReadWholeLines(in, expected_size, name, block_size,
                 [&walk](const char* begin, const char* end, const char* stop, const LineKeeper& keeper) {
                   walk.Lines(begin, end, stop, keeper);
                 });
  walk.Finish();
}

}  // namespace ibconv
