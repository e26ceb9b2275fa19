#include "conversion/shape_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ibconv {
namespace {

/// Whether `text` stands at `p` in [begin, end) as a whole word, in any case.
bool WordAtIn(const char* p, const char* begin, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - p) >= text.size() && MatchesNoCase(p, text) &&
         !(p > begin && IsWordByte(p[-1])) &&
         !(static_cast<std::size_t>(end - p) > text.size() && IsWordByte(p[text.size()]));
}

int HighestBit(std::uint64_t mask) { return 63 - std::countl_zero(mask); }

/// The number, from 1, of the line of `p` in `text`.
std::size_t LineOf(const MaskedText& text, const char* p) {
  MaskedText before = text;
  before.to = p;
  return text.line + 1 + before.Count([](const SqlWindow& window) { return window.line_ends; });
}

/// Reads tokens back from `p` down to `floor` into tokens[count...] until
/// there are `wanted`; returns how many there are then. A word that reaches
/// a `cut` floor may be the end of a longer one.
template <typename Token, typename Tokens>
std::size_t ReadTokensBack(const char* p, const char* floor, bool cut, Tokens& tokens, std::size_t count,
                           std::size_t wanted) {
  while (count < wanted) {
    while (p > floor && IsSpaceByte(p[-1])) --p;
    if (p == floor) break;
    if (!IsWordByte(p[-1])) {
      tokens[count++] = Token::kMark;
      --p;
      continue;
    }
    const char* const word_end = p;
    if (count + 1 == wanted && !cut) {
      // The last token wanted shows what it is at its end: where its word starts matters not.
      auto ends_word = [&](std::string_view small) {
        const auto room = static_cast<std::size_t>(word_end - floor);
        const char* const start = word_end - small.size();
        return room >= small.size() && MatchesNoCase(start, small) && (room == small.size() || !IsWordByte(start[-1]));
      };
      tokens[count++] = ends_word("add") ? Token::kAdd : ends_word("constraint") ? Token::kConstraint : Token::kWord;
      break;
    }
    while (p > floor && IsWordByte(p[-1])) --p;
    const auto size = static_cast<std::size_t>(word_end - p);
    if (p == floor && cut) {
      tokens[count++] = Token::kUnknown;
      break;
    }
    tokens[count++] = size == 3 && MatchesNoCase(p, "add")           ? Token::kAdd
                      : size == 10 && MatchesNoCase(p, "constraint") ? Token::kConstraint
                                                               : Token::kWord;
  }
  return count;
}

}  // namespace

void ShapeScanner::Read(const MaskedText& text) {
  if (text.from == text.run_begin) Begin(text);
  terminator_ = text.terminator;
  // With --sql, a line the mends touched but the line rule did not look at
  // is read as one the rule left alone.
  if (text.ruled && rule_looked_) {
    ReadWords<true>(text);
  } else {
    ReadWords<false>(text);
  }
  if (text.to == text.run_stop) End();
}

template <bool kRuled>
void ShapeScanner::ReadWords(const MaskedText& text) {
  const std::size_t first = text.first_window();
  const std::size_t end = text.end_window();
  auto read = [&](std::size_t k) {
    const SqlWindow& window = text.windows[k];
    const char* const pos = text.base + 64 * k;
    // The rule counts its words anywhere. Elsewhere one test of the words in
    // code passes a window over: testing the words first mispredicts for strings.
    std::uint64_t events = kRuled ? window.words : window.words & ~window.not_code();
    // No "(" (null) is far from any window.
    if (const auto ahead = reinterpret_cast<std::uintptr_t>(parenthesis_) - reinterpret_cast<std::uintptr_t>(pos);
        kRuled && ahead < 64) {
      events |= std::uint64_t{1} << ahead;
    }
    if (!kRuled && events == 0) return;
    const std::uint64_t valid = k == first || k + 1 == end ? text.Valid(k) : ~std::uint64_t{0};
    const std::uint64_t code = valid & ~window.not_code();
    // The last statement start and comment or string end among the bytes `upto` marks.
    auto record = [&](std::uint64_t upto) {
      if (const std::uint64_t ends = window.statement_ends & code & upto) statement_start_ = pos + HighestBit(ends) + 1;
      if (const std::uint64_t closed = valid & ~code & upto) code_from_ = pos + HighestBit(closed) + 1;
      if (const std::uint64_t starts = window.statement_starts & upto) first_word_ = pos + HighestBit(starts);
    };
    for (events &= valid; events != 0; events &= events - 1) {
      const int bit = std::countr_zero(events);
      const char* const at = pos + bit;
      const bool in_code = (code >> bit & 1) != 0;
      if (kRuled && at == parenthesis_) {
        // The words went into a comment or a string after the clause.
        if (!in_code && first_key_ != nullptr && first_key_in_code_ && parenthesis_ > first_key_) {
          Note(FindingKind::kEditInCommentOrString, line_);
        }
        continue;
      }
      const char c = static_cast<char>(*at | 0x20);
      if (c == 'k') continue;  // "key" matters only after "foreign", which looks for it
      // A clause is read against the statement and the code before it.
      if (kRuled && c == 'f' && in_code) record((std::uint64_t{1} << bit) - 1);
      WordAt(text, at, in_code, kRuled);
    }
    if (kRuled) record(valid);
  };
  if (!kRuled && text.code_word_windows != ~std::uint64_t{0}) {
    // Only the windows the pass marked, looking for the key, hold words in code.
    const std::uint64_t below_end = end == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
    for (std::uint64_t marked = text.code_word_windows & below_end & (~std::uint64_t{0} << first); marked != 0;
         marked &= marked - 1) {
      read(static_cast<std::size_t>(std::countr_zero(marked)));
    }
  } else {
    for (std::size_t k = first; k != end; ++k) read(k);
  }
  if (!kRuled) MarkLastEnds(text);
}

void ShapeScanner::MarkLastEnds(const MaskedText& text) {
  // From the last window back to the last statement end, most often in the
  // last window: what lies before it is of a statement read already. The
  // reader marks only ends in code, and a window inside the text is valid whole.
  bool closed_found = false;
  bool start_found = false;
  const std::size_t first = text.first_window();
  const std::size_t last = text.end_window() - 1;
  for (std::size_t k = last + 1; k-- > first;) {
    const SqlWindow& window = text.windows[k];
    const std::uint64_t valid = k == last || k == first ? text.Valid(k) : ~std::uint64_t{0};
    const char* const pos = text.base + 64 * k;
    if (const std::uint64_t starts = window.statement_starts & valid; starts != 0 && !start_found) {
      first_word_ = pos + HighestBit(starts);
      start_found = true;
    }
    if (const std::uint64_t not_code = closed_found ? 0 : window.not_code() & valid; not_code != 0) {
      code_from_ = pos + HighestBit(not_code) + 1;
      closed_found = true;
    }
    if (const std::uint64_t ends = window.statement_ends & valid; ends != 0) {
      statement_start_ = pos + HighestBit(ends) + 1;
      return;
    }
  }
}

void ShapeScanner::Ruled(const RuledLine& line, const LineKeeper& /*keeper*/) {
  rule_looked_ = line.rule_looked;
  if (!rule_looked_) return;
  line_ = line.number + 1;
  const LineEdit& edit = line.rule;
  holds_key_ = edit.holds_key;
  key_rewritten_ = edit.key_rewritten;
  restricts_ = edit.restricts;
  first_key_ = nullptr;  // first_key_in_code_ is read only beside it
  restricts_seen_ = 0;
  parenthesis_ = nullptr;
  // The rule gives the line's first "(" the words in a splice of that one
  // byte (a "restrict" is eight): no search of the line finds it.
  for (int i = 0; key_rewritten_ && i < edit.splice_count; ++i) {
    const Splice& splice = edit.splices[static_cast<std::size_t>(i)];
    if (splice.length == 1 && line.text[splice.at] == '(') {
      parenthesis_ = line.text.data() + splice.at;
      break;
    }
  }
}

void ShapeScanner::Answered(std::size_t first, std::size_t end) {
  // Only a "foreign" left pending is noted for a line before these.
  const std::size_t floor = foreign_pending_ ? std::min(foreign_line_, first + 1) : first + 1;
  while (!answered_.empty() && answered_.front().end <= floor) answered_.pop_front();
  if (!answered_.empty() && answered_.back().end == first + 1) {
    answered_.back().end = end + 1;
  } else {
    answered_.push_back({first + 1, end + 1});
  }
}

void ShapeScanner::Finish(std::size_t /*lines*/) {
  if (pending_.line != 0) findings_.Add(pending_);
  pending_ = {};
}

void ShapeScanner::Begin(const MaskedText& text) {
  begin_ = text.run_begin;
  stop_ = text.run_stop;
  statement_start_ = nullptr;
  code_from_ = nullptr;
  head_start_ = nullptr;
  head_from_ = begin_;
  first_word_ = nullptr;
  if (!foreign_pending_) return;
  // "foreign" ended the run before, and white space, which keeps a byte in
  // code or out of it, may go on here.
  const char* p = begin_;
  while (p < stop_ && IsSpaceByte(*p)) ++p;
  if (p == stop_) return;
  foreign_pending_ = false;
  const SqlWindow& first = text.windows[text.first_window()];
  const auto bit = static_cast<unsigned>(text.from - text.base) % 64;
  const bool in_code = (first.not_code() >> bit & 1) == 0;
  if (in_code && WordAtIn(p, p, stop_, "key")) Note(FindingKind::kNearMiss, foreign_line_);
}

void ShapeScanner::End() {
  KindNow();  // head_ reads on while the run is in memory
  // The code at the end, for a clause at the start of the next run.
  const Floor floor = CodeFloor();
  const char* last = stop_;
  while (last > floor.at && IsSpaceByte(last[-1])) --last;
  if (last == floor.at && floor.carry) return;  // only white space: the tail before still stands
  const auto size = static_cast<std::size_t>(last - floor.at);
  if (floor.carry && size < Tail::kSize) {
    // Too little to stand alone: after the end of the tail before it.
    const std::size_t keep = std::min(tail_.size, Tail::kSize - size - 1);
    std::memmove(tail_.bytes, tail_.bytes + (tail_.size - keep), keep);
    tail_.bytes[keep] = ' ';
    std::memcpy(tail_.bytes + keep + 1, floor.at, size);
    tail_.cut = tail_.cut || keep < tail_.size;
    tail_.size = keep + 1 + size;
    if (tail_.cut) tail_.beyond = Token::kUnknown;
    return;
  }
  const char* const from = size > Tail::kSize ? last - Tail::kSize : floor.at;
  tail_.size = static_cast<std::size_t>(last - from);
  std::memcpy(tail_.bytes, from, tail_.size);
  tail_.cut = from > floor.at;
  tail_.beyond = tail_.cut ? Token::kUnknown : floor.beyond;
}

void ShapeScanner::WordAt(const MaskedText& text, const char* at, bool in_code, bool ruled) {
  if ((*at | 0x20) == 'f') {
    if (stop_ - at >= 11 && MatchesNoCase(at, "foreign key")) {
      if (ruled) KeyAt(at, in_code);
    } else if (in_code && WordAtIn(at, begin_, stop_, "foreign")) {
      ForeignAt(at + 7, ruled ? line_ : LineOf(text, at));
    }
    return;
  }
  if ((*at | 0x20) != 'r' || stop_ - at < 8 || !MatchesNoCase(at, "restrict")) return;
  const bool whole = !(at > begin_ && IsWordByte(at[-1])) && !(stop_ - at > 8 && IsWordByte(at[8]));
  if (!ruled) {
    if (in_code && whole) Note(FindingKind::kRestrictLeft, LineOf(text, at));
    return;
  }
  const bool replaced = restricts_seen_++ < restricts_;
  if (replaced && !in_code) {
    Note(FindingKind::kEditInCommentOrString, line_);
  } else if (replaced && !whole) {
    Note(FindingKind::kRestrictInWord, line_);
  } else if (!replaced && in_code && whole) {
    Note(FindingKind::kRestrictLeft, line_);
  }
}

void ShapeScanner::KeyAt(const char* p, bool in_code) {
  const bool first = first_key_ == nullptr;
  if (first) {
    first_key_ = p;
    first_key_in_code_ = in_code;
  }
  if (!holds_key_ || !in_code) {
    if (first && key_rewritten_) Note(FindingKind::kEditInCommentOrString, line_);
    return;
  }
  if (first && key_rewritten_) {
    if (parenthesis_ == nullptr) return Note(FindingKind::kKeyWordsLost, line_);
    if (parenthesis_ < p) return Note(FindingKind::kParenthesisBeforeKey, line_);
    if (TokensBefore(p, 1)[0] == Token::kAdd) Note(FindingKind::kAddBeforeClause, line_);
    if (KindNow() == StatementKind::kCreateTable) Note(FindingKind::kClauseInCreateTable, line_);
    return;
  }
  if (!first) {
    // A further clause: the rule leaves it as it is.
    const char* next = p + ForeignKeyText.size();
    while (next < stop_ && (*next == ' ' || *next == '\t')) ++next;
    if (next == stop_ || *next != '(') return Note(FindingKind::kSecondClause, line_);
  }
  // A clause in the IB 5.11 form, kept: it needs ADD [CONSTRAINT NAME] in
  // ALTER TABLE, and must not have it in CREATE TABLE.
  const Tokens tokens = TokensBefore(p);
  const std::size_t lead = tokens[0] == Token::kWord && tokens[1] == Token::kConstraint ? 2 : 0;
  const bool add = tokens[lead] == Token::kAdd;
  const bool unknown = tokens[lead] == Token::kUnknown || (tokens[0] == Token::kWord && tokens[1] == Token::kUnknown);
  const StatementKind kind = KindNow();
  if (kind == StatementKind::kAlterTable && !add && !unknown) Note(FindingKind::kClauseWithoutAdd, line_);
  // "ADD Add Constraint": a clause converted before, with the author's ADD left in front.
  if (kind == StatementKind::kAlterTable && add && tokens[lead + 1] == Token::kAdd) {
    Note(FindingKind::kAddBeforeClause, line_);
  }
  if (kind == StatementKind::kCreateTable && add) Note(FindingKind::kClauseInCreateTable, line_);
}

void ShapeScanner::ForeignAt(const char* after, std::size_t line) {
  const char* p = after;
  while (p < stop_ && IsSpaceByte(*p)) ++p;
  if (p == stop_) {
    foreign_pending_ = true;
    foreign_line_ = line;
    return;
  }
  const bool one_blank = p - after == 1 && *after == ' ';
  if (p > after && !one_blank && WordAtIn(p, p, stop_, "key")) Note(FindingKind::kNearMiss, line);
}

StatementKind ShapeScanner::KindNow() {
  if (statement_start_ != head_start_) {
    head_.Restart();
    head_start_ = statement_start_;
    // From its first word when the reader marked it: what lies before needs no
    // second reading. Not null: it differs from head_start_, null as the run begins.
    head_from_ = first_word_ != nullptr && statement_start_ <= first_word_ ? first_word_ : statement_start_;
  }
  if (!head_.decided()) head_from_ = head_.Read(head_from_, stop_, terminator_);
  return head_.decided() ? head_.kind() : StatementKind::kOther;
}

ShapeScanner::Floor ShapeScanner::CodeFloor() const {
  // The later of the statement's start and the last comment's or string's
  // end; without either, the run's start, after the tail.
  if (code_from_ != nullptr && (statement_start_ == nullptr || code_from_ > statement_start_)) {
    return {code_from_, Token::kUnknown, false};
  }
  if (statement_start_ != nullptr) return {statement_start_, Token::kNone, false};
  return {begin_, Token::kNone, true};
}

ShapeScanner::Tokens ShapeScanner::TokensBefore(const char* p, std::size_t wanted) const {
  const Floor floor = CodeFloor();
  // What is not read is what lies beyond: filled first, in one store.
  Tokens tokens;
  tokens.fill(floor.beyond);
  const std::size_t count = ReadTokensBack<Token>(p, floor.at, false, tokens, 0, wanted);
  if (count < wanted && floor.carry) {
    const std::size_t more =
        ReadTokensBack<Token>(tail_.bytes + tail_.size, tail_.bytes, tail_.cut, tokens, count, wanted);
    std::fill(tokens.begin() + static_cast<std::ptrdiff_t>(more), tokens.end(), tail_.beyond);
  }
  return tokens;
}

void ShapeScanner::Note(FindingKind kind, std::size_t line) {
  // Lines are noted in order: the ranges before this one are done with.
  while (!answered_.empty() && answered_.front().end <= line) answered_.pop_front();
  if (!answered_.empty() && answered_.front().first <= line) return;
  if (pending_.line == line) {
    pending_.kind = std::min(pending_.kind, kind);
    return;
  }
  if (pending_.line != 0) findings_.Add(pending_);
  pending_ = {line, kind};
}

}  // namespace ibconv
