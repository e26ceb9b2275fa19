#include "conversion/line_walk.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/byte_scan.h"
#include "conversion/sql_mends.h"
#include "sql/statement_head.h"

namespace ibconv {
namespace {

// The longest statement --sql holds whole; a longer one is the line rule's.
constexpr std::size_t kLongestMendedStatement = std::size_t{1} << 20;

// Windows the reader fills at a time: their masks stay in the first-level cache.
constexpr std::size_t kBatchWindows = 64;
constexpr std::size_t kBatchBytes = 64 * kBatchWindows;

bool KeyAt(const char* p, const char* end) {
  return static_cast<std::size_t>(end - p) >= ForeignKeyText.size() && MatchesNoCase(p, "foreign key");
}

/// The start of the line `at` is in, or `floor` if that is later.
const char* LineStart(const char* floor, const char* at) {
  while (at > floor && at[-1] != '\r' && at[-1] != '\n') --at;
  return at;
}

/// The line ends of `text`, counted in the register (see CountBits).
std::size_t CountLineEnds(const MaskedText& text) {
  return text.Count([](const SqlWindow& window) { return window.line_ends; });
}

#if defined(__x86_64__) && !defined(__POPCNT__) && defined(__GLIBC__)
// For the findings' line numbers: popcnt takes one step where the count in the register takes twelve.
__attribute__((target("popcnt"))) std::size_t CountLineEndsWithPopcnt(const MaskedText& text) {
  std::size_t ends = 0;
  text.ForEachWindow([&](std::size_t k, std::uint64_t valid) {
    ends += static_cast<std::size_t>(__builtin_popcountll(text.windows[k].line_ends & valid));
  });
  return ends;
}

auto LineEndCounter() { return ProcessorHas(ProcessorFeature::kPopcnt) ? CountLineEndsWithPopcnt : CountLineEnds; }
#else
auto LineEndCounter() { return CountLineEnds; }
#endif

/// The pass, carrying across blocks what the last line was and its number.
class Walk {
 public:
  Walk(std::initializer_list<LineVisitor*> visitors, LineRule rule) : visitors_(visitors), rule_(rule) {
    for (LineVisitor* visitor : visitors_) {
      counts_lines_ = counts_lines_ || visitor->WantsLineNumbers();
      marks_code_words_ = rule != LineRule::kNone && (marks_code_words_ || visitor->WantsCodeWordWindows());
    }
  }

  /// Takes the whole lines of [begin, stop).
  void Lines(const char* begin, const char* stop, const LineKeeper& keeper) {
    run_begin_ = begin;
    run_stop_ = stop;
    keeper_ = &keeper;
    batch_begin_ = batch_end_ = begin;
    line_checked_until_ = nullptr;
    const char* p = begin;          // the next line's start
    const char* untouched = begin;  // the start of the lines left alone before p
    for (;;) {
      if (previous_ == Follows::kNothing) p = marks_code_words_ ? NextKeyLine<true>(p) : NextKeyLine<false>(p);
      if (untouched != p) {
        for (LineVisitor* visitor : visitors_) visitor->Untouched(untouched, p, keeper);
      }
      if (p == stop) return;
      p = Rule(p);
      untouched = p;
    }
  }

  /// --sql: takes the lines of [begin, stop), masked whole first; returns where the lines handed back start, else null.
  const char* SqlLines(const char* begin, const char* stop, const LineKeeper& keeper, bool last) {
    keeper_ = &keeper;
    ReadRun(begin, stop);
    run_begin_ = begin;
    // The statement open at the run's end goes to the next run, unless too long to hold.
    const char* limit = stop;
    if (!last && stop > begin) {
      const char* const open = StatementStart(begin, stop - 1);
      if (open != nullptr && StatementEnd(begin, open, stop) == nullptr) {
        // From the start of its first line, and of any statement that ends on it.
        const char* line = open;
        for (;;) {
          line = LineStart(begin, line);
          const char* const before = line > begin ? StatementStart(begin, line) : nullptr;
          if (before == nullptr || before >= line) break;
          line = before;
        }
        if (static_cast<std::size_t>(stop - line) <= kLongestMendedStatement) limit = line;
      }
    }
    FindGroups(begin, limit, last);
    // A group that reaches into the lines handed back goes back with them.
    while (!groups_.empty() && groups_.back().end > limit) {
      limit = groups_.back().begin;
      edits_.resize(groups_.back().first_edit);
      groups_.pop_back();
    }
    run_stop_ = limit;
    const char* p = begin;
    std::size_t group = 0;
    next_key_ = nullptr;
    while (p < limit) {
      const Group* const at = group < groups_.size() && groups_[group].begin <= p ? &groups_[group] : nullptr;
      // Each statement the mends cannot read is named where its first line comes.
      if (next_unread_ < unread_.size() && unread_[next_unread_] <= p) {
        for (LineVisitor* visitor : visitors_) visitor->NotMended(number_);
        while (next_unread_ < unread_.size() && unread_[next_unread_] <= p) ++next_unread_;
      }
      if (at != nullptr && p == at->begin && at->mended && counts_lines_) {
        MaskedText lines;
        lines.base = run_begin_;
        lines.windows = run_windows_.data();
        lines.from = at->begin;
        lines.to = at->end;
        const std::size_t count = CountLineEnds(lines) + (at->end == limit && !lines.EndsLine());
        for (LineVisitor* visitor : visitors_) visitor->Answered(number_, number_ + count);
      }
      while (next_edit_ < edits_.size() && edits_[next_edit_].at < p) ++next_edit_;  // a group the rule converts
      // Up to the next line that holds the rule's key or a mend, or where a group starts or ends.
      const char* next = p;
      if (previous_ == Follows::kNothing) {
        next = NextKeyFrom(p, limit);
        if (next_unread_ < unread_.size()) next = std::min(next, unread_[next_unread_]);
        if (at != nullptr) {
          next = std::min(next, at->end);
          if (next_edit_ < at->end_edit) next = std::min(next, LineStart(p, edits_[next_edit_].at));
        } else if (group < groups_.size()) {
          next = std::min(next, groups_[group].begin);
        }
      }
      if (next != p) {
        for (LineVisitor* visitor : visitors_) visitor->Untouched(p, next, keeper);
        HandSql(p, next, false);
        p = next;
      } else {
        p = SqlLine(p, limit, at);
      }
      if (at != nullptr && p >= at->end) ++group;
    }
    if (limit == stop) return nullptr;
    // The reader goes back to where the lines handed back start.
    const auto from = static_cast<std::size_t>(limit - begin);
    const std::size_t batch = from / kBatchBytes;
    reader_ = before_batch_[batch];
    if (from % kBatchBytes != 0) {
      reader_.Read(begin + batch * kBatchBytes, from % kBatchBytes, stop, run_windows_.data());
    }
    return limit;
  }

  void Finish() {
    number_ += open_line_;
    for (LineVisitor* visitor : visitors_) visitor->Finish(number_);
  }

 private:
  void ReadBatch() {
    batch_begin_ = batch_end_;
    batch_end_ = batch_begin_ + std::min<std::size_t>(kBatchBytes, static_cast<std::size_t>(run_stop_ - batch_begin_));
    reader_.Read(batch_begin_, static_cast<std::size_t>(batch_end_ - batch_begin_), run_stop_, windows_.data());
    code_word_windows_ = 0;
  }

  /// Hands [from, to), which lies in the batch at hand, to the visitors.
  void Hand(const char* from, const char* to, bool ruled, std::uint64_t code_word_windows = ~std::uint64_t{0}) {
    HandPiece(batch_begin_, windows_.data(), from, to, ruled, reader_.terminator(), code_word_windows);
  }

  /// Hands [from, to), masked by `windows` from `base`, to the visitors; counts its lines.
  void HandPiece(const char* base, const SqlWindow* windows, const char* from, const char* to, bool ruled,
                 std::string_view terminator, std::uint64_t code_word_windows = ~std::uint64_t{0}) {
    if (from == to) return;
    const MaskedText text{.base = base, .windows = windows, .from = from, .to = to, .run_begin = run_begin_,
                          .run_stop = run_stop_, .line = number_, .ruled = ruled, .terminator = terminator,
                          .code_word_windows = code_word_windows};
    for (LineVisitor* visitor : visitors_) visitor->Read(text);
    if (ruled) return;
    open_line_ = !text.EndsLine();
    if (counts_lines_) number_ += count_line_ends_(text);
  }

  /// The start of the next line from `p` that holds the key, else the run's stop; the bytes before it handed on.
  template <bool kMarks>
  const char* NextKeyLine(const char* p) {
    for (;;) {
      if (p == batch_end_) {
        if (p == run_stop_) return p;
        ReadBatch();
      }
      const char* const found = rule_ != LineRule::kNone ? KeyLineIn<kMarks>(p) : nullptr;
      const char* const to = found != nullptr ? found : batch_end_;
      Hand(p, to, false, kMarks ? code_word_windows_ : ~std::uint64_t{0});
      if (found != nullptr) return found;
      p = batch_end_;
    }
  }

  /// The start of the line holding the first key marked in [p, limit) of `windows` from `base`, else null.
  /// kMarks: the windows read with words in code are marked in code_word_windows_, for the findings to skip the rest.
  template <bool kMarks>
  const char* FirstKeyLine(const char* base, const SqlWindow* windows, const char* p, const char* limit) {
    const auto first = static_cast<std::size_t>(p - base);
    const std::size_t end = SqlReader::WindowsFor(static_cast<std::size_t>(limit - base));
    for (std::size_t k = first / 64; k < end; ++k) {
      std::uint64_t words = windows[k].words;
      if (k == first / 64) words &= ~std::uint64_t{0} << (first % 64);
      if (kMarks && words != 0 && (words & ~windows[k].not_code()) != 0) code_word_windows_ |= std::uint64_t{1} << k;
      for (; words != 0; words &= words - 1) {
        const char* const at = base + 64 * k + std::countr_zero(words);
        if (at >= limit) return nullptr;
        if (KeyAt(at, run_stop_)) return LineStart(p, at);
      }
    }
    return nullptr;
  }

  /// The start of the line holding the first key in [p, batch end) or the line the batch ends inside, else null.
  template <bool kMarks>
  const char* KeyLineIn(const char* p) {
    if (const char* found = FirstKeyLine<kMarks>(batch_begin_, windows_.data(), p, batch_end_)) return found;
    // The rest of a line the batch ends inside (a key starting in it is marked there).
    if (batch_end_ == run_stop_ || batch_end_[-1] == '\n' || (batch_end_[-1] == '\r' && *batch_end_ != '\n')) {
      return nullptr;
    }
    if (batch_end_ < line_checked_until_) return nullptr;  // a long line, read once
    line_checked_until_ = FindLineEnd(batch_end_, run_stop_);
    const std::string_view rest(batch_end_, static_cast<std::size_t>(line_checked_until_ - batch_end_));
    return ForeignKeyNeedle().FindIn(rest) != std::string_view::npos ? LineStart(p, batch_end_) : nullptr;
  }

  // Hands on the line at `p` with the rule's edits; returns where the next starts.
  const char* Rule(const char* p) {
    const char* const line_end = FindLineEnd(p, run_stop_);
    const char* const next = SkipLineEnd(line_end, run_stop_);
    const std::string_view text(p, static_cast<std::size_t>(line_end - p));
    const LineEdit edit = RuleFor(text, previous_);
    const RuledLine line{number_, text, std::string_view(line_end, static_cast<std::size_t>(next - line_end)), edit,
                         edit};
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

  /// Statements with a clause in code, and the lines they take.
  struct Group {
    const char* begin;  // its first line's start
    const char* end;    // past its last line
    bool mended;        // else the line rule converts it
    std::size_t first_edit;
    std::size_t end_edit;
  };

  void ReadRun(const char* begin, const char* stop) {
    const auto size = static_cast<std::size_t>(stop - begin);
    const std::size_t batches = (size + kBatchBytes - 1) / kBatchBytes;
    run_windows_.resize(batches * kBatchWindows);
    before_batch_.clear();
    for (std::size_t i = 0; i < batches; ++i) {
      before_batch_.push_back(reader_);
      const std::size_t from = i * kBatchBytes;
      reader_.Read(begin + from, std::min(kBatchBytes, size - from), stop, run_windows_.data() + i * kBatchWindows);
    }
    before_batch_.push_back(reader_);
  }

  /// The start of the statement at `p` in the run's masks from `begin`; null if it started before the run.
  const char* StatementStart(const char* begin, const char* p) const {
    const auto at = static_cast<std::size_t>(p - begin);
    const char* start = nullptr;
    for (std::size_t k = at / 64 + 1; k-- > 0;) {
      const SqlWindow& window = run_windows_[k];
      const std::uint64_t upto = k < at / 64 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (63 - at % 64);
      const std::uint64_t ends = window.statement_ends & upto & (k < at / 64 ? ~std::uint64_t{0} : upto >> 1);
      std::uint64_t starts = window.statement_starts & upto;
      if (ends != 0) {
        const int last_end = 63 - std::countl_zero(ends);
        starts &= last_end == 63 ? 0 : ~std::uint64_t{0} << (last_end + 1);
      }
      if (starts != 0 && start == nullptr) start = begin + 64 * k + (63 - std::countl_zero(starts));
      if (ends != 0) return start;
    }
    return start;
  }

  /// Past the first statement end at or after `p`, before `limit`; null if none.
  const char* StatementEnd(const char* begin, const char* p, const char* limit) const {
    const auto at = static_cast<std::size_t>(p - begin);
    const std::size_t windows = SqlReader::WindowsFor(static_cast<std::size_t>(limit - begin));
    for (std::size_t k = at / 64; k < windows; ++k) {
      std::uint64_t ends = run_windows_[k].statement_ends;
      if (k == at / 64) ends &= ~std::uint64_t{0} << (at % 64);
      if (ends != 0) {
        const char* const end = begin + 64 * k + std::countr_zero(ends) + 1;
        return end <= limit ? end : nullptr;
      }
    }
    return nullptr;
  }

  void FindGroups(const char* begin, const char* limit, bool last) {
    groups_.clear();
    edits_.clear();
    next_edit_ = 0;
    unread_.clear();
    next_unread_ = 0;
    const MaskedBytes text{begin, run_windows_.data()};
    const std::size_t windows = SqlReader::WindowsFor(static_cast<std::size_t>(limit - begin));
    const char* after = begin;  // past the statement of the last clause
    for (std::size_t k = 0; k < windows; ++k) {
      const SqlWindow& window = run_windows_[k];
      for (std::uint64_t words = window.words & ~window.not_code(); words != 0; words &= words - 1) {
        const char* const f = begin + 64 * k + std::countr_zero(words);
        if (f >= limit) break;
        // A clause's first word, or an action that the line rule may leave.
        if (f < after) continue;
        const std::string_view word = (*f | 0x20) == 'f' ? "foreign" : (*f | 0x20) == 'r' ? "restrict" : "";
        if (word.empty() || static_cast<std::size_t>(limit - f) < word.size() || !MatchesNoCase(f, word)) continue;
        if ((f > begin && IsWordByte(f[-1])) ||
            (static_cast<std::size_t>(limit - f) > word.size() && IsWordByte(f[word.size()]))) {
          continue;
        }
        const char* const start = StatementStart(begin, f);
        const char* const found_end = StatementEnd(begin, f, limit);
        const char* const statement_end = found_end != nullptr ? found_end : limit;
        // A statement that started before the run, or goes on past it, is not seen whole.
        const bool whole = start != nullptr && (found_end != nullptr || last);
        const char* const line_begin = LineStart(begin, start != nullptr ? start : begin);
        const char* const line_end = SkipLineEnd(FindLineEnd(statement_end, limit), limit);
        const std::size_t first_edit = edits_.size();
        const bool mended = whole && MendStatement(text, start, statement_end, edits_);
        if (!mended) {
          edits_.resize(first_edit);
          unread_.push_back(line_begin);
        }
        if (!groups_.empty() && groups_.back().end > line_begin) {
          Group& group = groups_.back();
          group.end = std::max(group.end, line_end);
          group.mended = group.mended && mended;
          group.end_edit = edits_.size();
        } else {
          groups_.push_back({line_begin, line_end, mended, first_edit, edits_.size()});
        }
        after = statement_end;
      }
    }
    // No line may take more edits than a LineEdit holds; a group the rule converts has none.
    for (Group& group : groups_) {
      const char* line_end = group.begin;
      int count = 0;
      for (std::size_t i = group.first_edit; i < group.end_edit && group.mended; ++i) {
        if (edits_[i].at >= line_end) {
          line_end = FindLineEnd(edits_[i].at, limit);
          count = 0;
        }
        if (edits_[i].what != SqlEdit::What::kKeptKey && ++count > static_cast<int>(LineEdit::kMostSplices)) {
          group.mended = false;
          unread_.push_back(group.begin);
        }
      }
      if (!group.mended) group.first_edit = group.end_edit;
    }
    std::sort(unread_.begin(), unread_.end());
  }

  /// The start of the next line from `p` on that holds the key, or `limit`.
  const char* NextKeyFrom(const char* p, const char* limit) {
    if (next_key_ == nullptr || next_key_ < p) {
      const char* const found = FirstKeyLine<false>(run_begin_, run_windows_.data(), p, limit);
      next_key_ = found != nullptr ? found : limit;
    }
    return next_key_;
  }

  LineEdit SqlEditOf(const char* p, const char* line_end) {
    LineEdit edit;
    for (; next_edit_ < edits_.size() && edits_[next_edit_].at <= line_end; ++next_edit_) {
      const SqlEdit& sql = edits_[next_edit_];
      if (sql.what == SqlEdit::What::kKeyWords || sql.what == SqlEdit::What::kKeptKey) edit.holds_key = true;
      if (sql.what == SqlEdit::What::kKeyWords) edit.key_rewritten = true;
      if (sql.what == SqlEdit::What::kRestrict) ++edit.restricts;
      if (sql.what == SqlEdit::What::kKeptKey) continue;
      edit.splices[static_cast<std::size_t>(edit.splice_count++)] =
          Splice{static_cast<std::size_t>(sql.at - p), sql.length, sql.text};
    }
    return edit;
  }

  const char* SqlLine(const char* p, const char* limit, const Group* group) {
    const char* const line_end = FindLineEnd(p, limit);
    const char* const next = SkipLineEnd(line_end, limit);
    const std::string_view text(p, static_cast<std::size_t>(line_end - p));
    const bool looked = previous_ != Follows::kNothing || NextKeyFrom(p, limit) == p;
    const LineEdit rule = looked ? RuleFor(text, previous_) : LineEdit();
    const LineEdit mends = group != nullptr && group->mended ? SqlEditOf(p, line_end) : LineEdit();
    // A statement the mends cannot read is the line rule's; no other line has its edits.
    const LineEdit& edit = group != nullptr && !group->mended ? rule : mends;
    const RuledLine line{number_, text, std::string_view(line_end, static_cast<std::size_t>(next - line_end)),
                         edit, rule, looked, !edit.SameSplices(rule)};
    if (line.mended && (group == nullptr || !group->mended)) {
      for (LineVisitor* visitor : visitors_) visitor->Answered(number_, number_ + 1);
    }
    for (LineVisitor* visitor : visitors_) visitor->Ruled(line, *keeper_);
    HandSql(p, next, true);
    previous_ = rule.next();
    return next;
  }

  void HandSql(const char* from, const char* to, bool ruled) {
    // A batch at a time, with the terminator in force after it, as the line rule's pass does.
    while (from < to) {
      const auto batch = static_cast<std::size_t>(from - run_begin_) / kBatchBytes;
      const char* const batch_to = std::min(to, run_begin_ + (batch + 1) * kBatchBytes);
      HandPiece(run_begin_, run_windows_.data(), from, batch_to, ruled, before_batch_[batch + 1].terminator());
      from = batch_to;
    }
    if (ruled) {
      open_line_ = false;
      number_ += counts_lines_;
    }
  }

  const std::vector<LineVisitor*> visitors_;
  const LineRule rule_;
  bool counts_lines_ = false;
  bool marks_code_words_ = false;
  std::uint64_t code_word_windows_ = 0;  // of the batch at hand, as far as KeyLineIn<true> read it
  std::size_t (*const count_line_ends_)(const MaskedText& text) = LineEndCounter();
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

  // --sql: the run's masks, the reader before each batch (and after the last), the groups and edits.
  std::vector<SqlWindow> run_windows_;
  std::vector<SqlReader> before_batch_;
  const char* next_key_ = nullptr;  // the start of the next line holding the rule's key, once found
  std::vector<Group> groups_;
  std::vector<SqlEdit> edits_;
  std::size_t next_edit_ = 0;
  std::vector<const char*> unread_;  // the first lines of the statements the mends cannot read, in order
  std::size_t next_unread_ = 0;
};

}  // namespace

void WalkLines(ByteSource& in, std::size_t expected_size, std::initializer_list<LineVisitor*> visitors,
               std::size_t block_size, LineRule rule) {
  Walk walk(visitors, rule);
  WholeLinesReader lines(in, expected_size, block_size);
  while (lines.Next()) {
    if (rule != LineRule::kSql) {
      walk.Lines(lines.begin(), lines.stop(), lines.keeper());
    } else if (const char* back = walk.SqlLines(lines.begin(), lines.stop(), lines.keeper(), lines.last())) {
      lines.HandBack(back);
    }
  }
  walk.Finish();
}

std::size_t CountLines(ByteSource& in, std::size_t expected_size, std::size_t block_size) {
  struct LineCount final : LineVisitor {
    void Ruled(const RuledLine& /*line*/, const LineKeeper& /*keeper*/) override {}
    void Finish(std::size_t lines) override { lines_ = lines; }
    std::size_t lines_ = 0;
  } count;
  WalkLines(in, expected_size, {&count}, block_size, LineRule::kNone);
  return count.lines_;
}

}  // namespace ibconv
