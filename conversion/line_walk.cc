#include "conversion/line_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/byte_scan.h"
#include "sql/statement_head.h"

namespace ibconv {
namespace {

// Windows the reader fills at a time: 4 KB of text, whose masks stay in the
// first-level cache while the visitors read them.
constexpr std::size_t kBatchWindows = 64;
constexpr std::size_t kBatchBytes = 64 * kBatchWindows;

/// Whether the rule's key stands at `p`, in [p, end).
bool KeyAt(const char* p, const char* end) {
  return static_cast<std::size_t>(end - p) >= ForeignKeyText.size() && MatchesNoCase(p, "foreign key");
}

/// The pass, carrying across blocks what the last line was and its number.
class Walk {
 public:
  Walk(std::initializer_list<LineVisitor*> visitors, LineRule rule) : visitors_(visitors), rule_(rule) {
    for (LineVisitor* visitor : visitors_) counts_lines_ = counts_lines_ || visitor->WantsLineNumbers();
  }

  /// Takes the lines of [begin, end) that start before `stop`, a line start.
  void Lines(const char* begin, const char* end, const char* stop, const LineKeeper& keeper) {
    run_begin_ = begin;
    run_stop_ = stop;
    keeper_ = &keeper;
    batch_begin_ = batch_end_ = begin;
    line_checked_until_ = nullptr;
    const char* p = begin;    // the next line's start
    const char* untouched = begin;  // the start of the lines left alone before p
    std::size_t untouched_line = number_;
    while (p < stop) {
      if (previous_ == Follows::kNothing) {
        p = NextKeyLine(p);
        if (p == stop) break;
      }
      if (untouched != p) {
        for (LineVisitor* visitor : visitors_) visitor->Untouched(untouched, end, p, untouched_line, keeper);
      }
      p = Rule(p);
      untouched = p;
      untouched_line = number_;
    }
    if (untouched != stop) {
      for (LineVisitor* visitor : visitors_) visitor->Untouched(untouched, end, stop, untouched_line, keeper);
    }
  }

  void Finish() {
    number_ += open_line_;
    for (LineVisitor* visitor : visitors_) visitor->Finish(number_);
  }

 private:
  /// Masks the next batch of the run.
  void ReadBatch() {
    batch_begin_ = batch_end_;
    batch_end_ = batch_begin_ + std::min<std::size_t>(kBatchBytes, static_cast<std::size_t>(run_stop_ - batch_begin_));
    reader_.Read(batch_begin_, static_cast<std::size_t>(batch_end_ - batch_begin_), run_stop_, windows_.data());
  }

  /// Hands [from, to), which lies in the batch at hand, to the visitors.
  void Hand(const char* from, const char* to, bool ruled) {
    if (from == to) return;
    MaskedText text;
    text.base = batch_begin_;
    text.windows = windows_.data();
    text.from = from;
    text.to = to;
    text.run_begin = run_begin_;
    text.run_stop = run_stop_;
    text.line = number_;
    text.ruled = ruled;
    text.terminator = reader_.terminator();
    for (LineVisitor* visitor : visitors_) visitor->Read(text);
    if (ruled) return;
    const std::size_t last = static_cast<std::size_t>(to - 1 - batch_begin_);
    open_line_ = (windows_[last / 64].line_ends >> (last % 64) & 1) == 0;
    if (counts_lines_) number_ += text.Count([](const SqlWindow& window) { return window.line_ends; });
  }

  /// The start of the first line from `p` on that holds the key, or the
  /// run's stop; every byte before it handed on as left alone.
  const char* NextKeyLine(const char* p) {
    for (;;) {
      if (p == batch_end_) {
        if (p == run_stop_) return p;
        ReadBatch();
      }
      const char* const found = rule_ != LineRule::kNone ? KeyLineIn(p) : nullptr;
      const char* const to = found != nullptr ? found : batch_end_;
      Hand(p, to, false);
      if (found != nullptr) return found;
      p = batch_end_;
    }
  }

  /// The start of the line holding the first key in [p, batch end) or in the
  /// line the batch ends inside, if any; else null.
  const char* KeyLineIn(const char* p) {
    const auto first = static_cast<std::size_t>(p - batch_begin_);
    const std::size_t windows = SqlReader::WindowsFor(static_cast<std::size_t>(batch_end_ - batch_begin_));
    for (std::size_t k = first / 64; k < windows; ++k) {
      std::uint64_t words = windows_[k].words;
      if (k == first / 64) words &= ~std::uint64_t{0} << (first % 64);
      for (; words != 0; words &= words - 1) {
        const char* const at = batch_begin_ + 64 * k + std::countr_zero(words);
        if (KeyAt(at, run_stop_)) return LineStart(p, at);
      }
    }
    // The line the batch ends in goes on past it: its rest, and a key that
    // starts in the batch and ends past it, are read here.
    if (batch_end_ == run_stop_ || EndsLineAt(batch_end_ - 1, run_stop_)) return nullptr;
    if (batch_end_ < line_checked_until_) return nullptr;  // a long line, read once
    // A key that starts in the batch has its mark there: the reader looks
    // past the batch.
    line_checked_until_ = FindLineEnd(batch_end_, run_stop_);
    const std::string_view rest(batch_end_, static_cast<std::size_t>(line_checked_until_ - batch_end_));
    return ForeignKeyNeedle().FindIn(rest) != std::string_view::npos ? LineStart(p, batch_end_) : nullptr;
  }

  /// The start of the line `at` is in, at or after `floor`, a line start or
  /// the start of a line that holds no key before the batch.
  const char* LineStart(const char* floor, const char* at) const {
    const char* line = at;
    while (line > floor && line[-1] != '\r' && line[-1] != '\n') --line;
    return line;
  }

  // The line at `p`: the rule's edits, handed on with its bytes; returns
  // where the next starts.
  const char* Rule(const char* p) {
    const char* const line_end = FindLineEnd(p, run_stop_);
    const char* const next = SkipLineEnd(line_end, run_stop_);
    const std::string_view text(p, static_cast<std::size_t>(line_end - p));
    const RuledLine line{number_, text, std::string_view(line_end, static_cast<std::size_t>(next - line_end)),
                         RuleFor(text, previous_)};
    for (LineVisitor* visitor : visitors_) visitor->Ruled(line, *keeper_);
    for (const char* from = p; from < next;) {
      if (from == batch_end_) ReadBatch();
      const char* const to = std::min(next, batch_end_);
      Hand(from, to, true);
      from = to;
    }
    open_line_ = false;
    previous_ = line.edit.next();
    number_ += counts_lines_;
    return next;
  }

  const std::vector<LineVisitor*> visitors_;
  const LineRule rule_;
  bool counts_lines_ = false;
  Follows previous_ = Follows::kNothing;
  std::size_t number_ = 0;   // of the line at hand, from 0
  bool open_line_ = false;   // the last byte handed on, left alone, ended no line
  SqlReader reader_;
  alignas(64) std::array<SqlWindow, kBatchWindows> windows_;
  const char* batch_begin_ = nullptr;  // the batch of the run whose masks are at hand
  const char* batch_end_ = nullptr;
  const char* run_begin_ = nullptr;
  const char* run_stop_ = nullptr;
  const LineKeeper* keeper_ = nullptr;
  const char* line_checked_until_ = nullptr;  // the end of a line the batch ends inside, found to hold no key
};

}  // namespace

void WalkLines(ByteSource& in, std::size_t expected_size, const std::string& name,
               std::initializer_list<LineVisitor*> visitors, std::size_t block_size, LineRule rule) {
  Walk walk(visitors, rule);
  WholeLinesReader lines(in, expected_size, name, block_size);
  while (lines.Next()) walk.Lines(lines.begin(), lines.end(), lines.stop(), lines.keeper());
  walk.Finish();
}

std::size_t CountLines(ByteSource& in, std::size_t expected_size, const std::string& name, std::size_t block_size) {
  class LineCount final : public LineVisitor {
   public:
    void Ruled(const RuledLine& /*line*/, const LineKeeper& /*keeper*/) override {}
    void Finish(std::size_t lines) override { lines_ = lines; }
    std::size_t lines_ = 0;
  } count;
  WalkLines(in, expected_size, name, {&count}, block_size, LineRule::kNone);
  return count.lines_;
}

}  // namespace ibconv
