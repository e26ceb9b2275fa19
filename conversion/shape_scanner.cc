#include "conversion/shape_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

/// Whether the bytes at `p` (at least text.size() of them) are `text`, whose
/// letters are small ASCII ones, in any case. Eight bytes are compared at a
/// time with 0x20 set in each: that makes capitals small, and blank stays
/// blank (only NUL, which no script holds, would pass for one).
bool Matches(const char* p, std::string_view text) {
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t have;
    std::uint64_t want;
    std::memcpy(&have, p + i, 8);
    std::memcpy(&want, text.data() + i, 8);
    if ((have | 0x2020202020202020u) != want) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<char>(p[i] | 0x20) != text[i]) return false;
  }
  return true;
}

/// Whether `text` stands at `p` in [begin, end) as a whole word, in any case.
bool WordAtIn(const char* p, const char* begin, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - p) >= text.size() && Matches(p, text) &&
         !(p > begin && IsWordByte(p[-1])) &&
         !(static_cast<std::size_t>(end - p) > text.size() && IsWordByte(p[text.size()]));
}

int HighestBit(std::uint64_t mask) { return 63 - std::countl_zero(mask); }

/// The first "*/" in [p, to), or `to`.
const char* FindCommentEnd(const char* p, const char* to) {
  while (p < to) {
    const void* star = std::memchr(p, '*', static_cast<std::size_t>(to - p));
    if (star == nullptr) return to;
    p = static_cast<const char*>(star);
    if (to - p > 1 && p[1] == '/') return p;
    ++p;
  }
  return to;
}

const NoCaseNeedle& RestrictNeedle() {
  static const NoCaseNeedle kRestrict("restrict");
  return kRestrict;
}

}  // namespace

void ShapeScanner::Untouched(const char* p, const char* end, const char* stop, std::size_t first) {
  Begin(p, stop, end, false);
  line_ = first + 1;
  counted_ = p;
  counted_line_ = line_;
  Scan(p, stop);
  End();
}

void ShapeScanner::Ruled(std::size_t number, std::string_view before, std::string_view /*after*/,
                         std::string_view /*line_end*/, const LineEdit& edit) {
  const char* const begin = before.data();
  const char* const end = begin + before.size();
  Begin(begin, end, end, true);
  line_ = number + 1;
  edit_ = edit;
  first_key_ = nullptr;
  first_key_in_code_ = false;
  restricts_seen_ = 0;
  parenthesis_ = nullptr;
  if (edit.key_rewritten && !before.empty()) parenthesis_ = static_cast<const char*>(std::memchr(begin, '(', before.size()));
  Scan(begin, end);
  End();
}

void ShapeScanner::Finish(std::size_t /*lines*/) {
  if (has_pending_) findings_.Add(pending_);
  has_pending_ = false;
}

void ShapeScanner::Begin(const char* begin, const char* stop, const char* end, bool ruled) {
  begin_ = begin;
  stop_ = stop;
  end_ = end;
  ruled_ = ruled;
  statement_start_ = nullptr;
  code_from_ = nullptr;
  head_start_ = nullptr;
  head_from_ = begin;
  if (foreign_pending_) PendingForeign();
}

void ShapeScanner::End() {
  ReadHead();
  if (ruled_) {
    // The line end, which the line's text does not hold.
    if (lex_ == Lex::kLineComment) {
      lex_ = Lex::kCode;
      code_from_ = stop_;
    }
    head_.LineEnds();
  }
  // The code at the end, for a clause at the start of the next line.
  Token beyond = Token::kNone;
  bool carry = true;
  const char* const floor = CodeFloor(beyond, carry);
  const char* last = stop_;
  while (last > floor && IsSpaceByte(last[-1])) --last;
  if (last == floor && carry) return;  // only white space: the tail before still stands
  const auto size = static_cast<std::size_t>(last - floor);
  if (carry && size < Tail::kSize) {
    // Too little to stand alone: after the end of the tail before it.
    const std::size_t keep = std::min(tail_.size, Tail::kSize - size - 1);
    std::memmove(tail_.bytes, tail_.bytes + (tail_.size - keep), keep);
    tail_.bytes[keep] = ' ';
    std::memcpy(tail_.bytes + keep + 1, floor, size);
    tail_.cut = tail_.cut || keep < tail_.size;
    tail_.size = keep + 1 + size;
    if (tail_.cut) tail_.beyond = Token::kUnknown;
    return;
  }
  const char* const from = size > Tail::kSize ? last - Tail::kSize : floor;
  tail_.size = static_cast<std::size_t>(last - from);
  std::memcpy(tail_.bytes, from, tail_.size);
  tail_.cut = from > floor;
  tail_.beyond = tail_.cut ? Token::kUnknown : beyond;
}

void ShapeScanner::Scan(const char* pos, const char* to) {
  while (pos < to) {
    if (lex_ != Lex::kCode && lex_ != Lex::kQuote) {
      pos = SkipNotCode(pos, to);
      continue;
    }
    if (!ruled_ && terminator_.size() == 1) {
      // Most windows hold nothing to look at: passed in a tight loop.
      QuietRun run;
      run.pos = pos;
      run.in_quote = lex_ == Lex::kQuote;
      if (wide_) {
        PassQuietWindowsWide(run, to, end_, terminator_[0]);
      } else {
        PassQuietWindows(run, to, end_, terminator_[0]);
      }
      pos = run.pos;
      lex_ = run.in_quote ? Lex::kQuote : Lex::kCode;
      if (run.statement_start != nullptr) statement_start_ = run.statement_start;
      if (run.code_from != nullptr) code_from_ = run.code_from;
      if (pos == to) break;
    }
    const int n = static_cast<int>(std::min<std::ptrdiff_t>(64, to - pos));
    const char* source = pos;
    if (end_ - pos < kSqlMasksReach) {
      // The bytes past the buffer are never looked at: their bits are cut
      // off below. A mark on the last byte read, from what follows it in
      // the pad, only costs a look at the real bytes.
      std::memcpy(pad_, pos, static_cast<std::size_t>(end_ - pos));
      source = pad_;
    }
    const SqlMasks masks = wide_ ? SqlMasksWide(source, terminator_[0]) : SqlMasksAt(source, terminator_[0]);
    const std::uint64_t valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const std::uint64_t quotes = masks.quotes & valid;
    // Inside a string, or its opening quote.
    const std::uint64_t inside = (PrefixXor(quotes) ^ (lex_ == Lex::kQuote ? ~std::uint64_t{0} : 0)) & valid;
    const std::uint64_t code = ~inside & ~quotes & valid;
    const std::uint64_t closing_quotes = quotes & ~inside;
    const std::uint64_t terminators = masks.terminators & code;
    // The rule counts its words wherever they are.
    std::uint64_t events = masks.marks & (ruled_ ? valid : code);
    if (ruled_ && parenthesis_ != nullptr && parenthesis_ >= pos && parenthesis_ - pos < n) {
      events |= std::uint64_t{1} << (parenthesis_ - pos);
    }
    // The statement starts and string ends among the bytes `upto` marks.
    auto record = [&](std::uint64_t upto) {
      if (const std::uint64_t closed = closing_quotes & upto) code_from_ = pos + HighestBit(closed) + 1;
      std::uint64_t ends = terminators & upto;
      if (ends == 0) return;
      if (terminator_.size() == 1) {
        statement_start_ = pos + HighestBit(ends) + 1;
        return;
      }
      for (; ends != 0; ends &= ~(std::uint64_t{1} << HighestBit(ends))) {
        const char* const at = pos + HighestBit(ends);
        if (static_cast<std::size_t>(stop_ - at) >= terminator_.size() &&
            std::memcmp(at, terminator_.data(), terminator_.size()) == 0) {
          statement_start_ = at + terminator_.size();
          return;
        }
      }
    };
    const char* restart = nullptr;
    while (events != 0 && restart == nullptr) {
      const int bit = LowestBit(events);
      events &= events - 1;
      const char* const at = pos + bit;
      const bool in_code = (code >> bit & 1) != 0;
      const std::uint64_t below = (std::uint64_t{1} << bit) - 1;
      if (at == parenthesis_) {
        ParenthesisAt(in_code);
        continue;
      }
      const char c = *at;
      if (c == '"' || c == '-' || c == '/') {
        if (!in_code) continue;
        Lex opened = Lex::kDoubleQuote;
        if (c != '"') {
          if (to - at < 2 || at[1] != (c == '-' ? '-' : '*')) continue;
          opened = c == '-' ? Lex::kLineComment : Lex::kBlockComment;
        }
        record(below);
        lex_ = opened;
        restart = at + (c == '"' ? 1 : 2);
        continue;
      }
      record(below);
      restart = WordAt(at, in_code);
      if (restart != nullptr) lex_ = Lex::kCode;
    }
    if (restart != nullptr) {
      pos = restart;
      continue;
    }
    record(valid);
    lex_ = (inside >> (n - 1) & 1) != 0 ? Lex::kQuote : Lex::kCode;
    pos += n;
  }
}

const char* ShapeScanner::SkipNotCode(const char* pos, const char* to) {
  const char* close = to;  // the byte that ends it
  std::size_t close_size = 1;
  switch (lex_) {
    case Lex::kLineComment:
      close = FindLineEnd(pos, to);
      close_size = 0;  // the line end is white space of the code after
      break;
    case Lex::kBlockComment:
      close = FindCommentEnd(pos, to);
      close_size = 2;
      break;
    case Lex::kDoubleQuote:
      if (const void* quote = std::memchr(pos, '"', static_cast<std::size_t>(to - pos))) {
        close = static_cast<const char*>(quote);
      }
      break;
    case Lex::kCode:
    case Lex::kQuote:
      return pos;
  }
  if (ruled_) NotCodeOccurrences(pos, close);
  if (close == to) return to;
  lex_ = Lex::kCode;
  code_from_ = close + close_size;
  return code_from_;
}

void ShapeScanner::NotCodeOccurrences(const char* from, const char* to) {
  const std::string_view span(from, static_cast<std::size_t>(to - from));
  for (std::size_t at = RestrictNeedle().FindIn(span); at != std::string_view::npos;
       at = RestrictNeedle().FindIn(span, at + 1)) {
    RestrictAt(false, false);
  }
  for (std::size_t at = ForeignKeyNeedle().FindIn(span); at != std::string_view::npos;
       at = ForeignKeyNeedle().FindIn(span, at + 1)) {
    KeyAt(from + at, false);
  }
  if (parenthesis_ != nullptr && parenthesis_ >= from && parenthesis_ < to) ParenthesisAt(false);
}

const char* ShapeScanner::WordAt(const char* r, bool in_code) {
  // The masks marked an r followed by an e or an m; the byte after says
  // which word it may begin or end.
  if (end_ - r < 2) return nullptr;  // marked from the pad's stale bytes
  const char next = static_cast<char>(r[1] | 0x20);
  // "res" begins restrict, "rei" is inside foreign, "rm" ends term.
  const char third = end_ - r > 2 ? static_cast<char>(r[2] | 0x20) : '\0';
  if (next == 'e' && third != 's' && third != 'i') return nullptr;
  if (third == 's' && end_ - r >= 8 && Matches(r, "restrict")) {
    const bool whole = !(r > begin_ && IsWordByte(r[-1])) && !(end_ - r > 8 && IsWordByte(r[8]));
    if (ruled_) {
      RestrictAt(in_code, whole);
    } else if (in_code && whole) {
      Note(FindingKind::kRestrictLeft, LineOf(r));
    }
    return nullptr;
  }
  if (r - begin_ < 2) return nullptr;
  const char* const word = r - 2;  // the f of "foreign", the t of "term"
  if (next == 'e') {
    if (end_ - word >= 11 && Matches(word, "foreign key")) {
      if (ruled_) KeyAt(word, in_code);
    } else if (in_code && WordAtIn(word, begin_, end_, "foreign")) {
      ForeignAt(word + 7, ruled_ ? line_ : LineOf(word));
    }
    return nullptr;
  }
  return in_code && WordAtIn(word, begin_, end_, "term") ? SetTermAt(word) : nullptr;
}

void ShapeScanner::RestrictAt(bool in_code, bool whole_word) {
  const bool replaced = restricts_seen_++ < edit_.restricts;
  if (replaced && !in_code) {
    Note(FindingKind::kEditInCommentOrString, line_);
  } else if (replaced && !whole_word) {
    Note(FindingKind::kRestrictInWord, line_);
  } else if (!replaced && in_code && whole_word) {
    Note(FindingKind::kRestrictLeft, line_);
  }
}

void ShapeScanner::KeyAt(const char* p, bool in_code) {
  const bool first = first_key_ == nullptr;
  if (first) {
    first_key_ = p;
    first_key_in_code_ = in_code;
  }
  if (!edit_.holds_key || !in_code) {
    if (first && edit_.key_rewritten) Note(FindingKind::kEditInCommentOrString, line_);
    return;
  }
  if (first && edit_.key_rewritten) {
    if (parenthesis_ == nullptr) return Note(FindingKind::kKeyWordsLost, line_);
    if (parenthesis_ < p) return Note(FindingKind::kParenthesisBeforeKey, line_);
    if (TokensBefore(p, 1)[0] == Token::kAdd) Note(FindingKind::kAddBeforeClause, line_);
    if (KindNow() == StatementKind::kCreateTable) Note(FindingKind::kClauseInCreateTable, line_);
    return;
  }
  if (!first) {
    // A further clause: the rule leaves it as it is.
    const char* next = p + ForeignKeyText.size();
    while (next < end_ && (*next == ' ' || *next == '\t')) ++next;
    if (next == end_ || *next != '(') return Note(FindingKind::kSecondClause, line_);
  }
  // A clause in the IB 5.11 form, kept: it needs ADD [CONSTRAINT NAME] in
  // ALTER TABLE, and must not have it in CREATE TABLE.
  const Tokens tokens = TokensBefore(p);
  enum class Add { kYes, kNo, kUnknown };
  Add add = Add::kNo;
  if (tokens[0] == Token::kAdd) {
    add = Add::kYes;
  } else if (tokens[0] == Token::kUnknown) {
    add = Add::kUnknown;
  } else if (tokens[0] == Token::kWord && tokens[1] == Token::kConstraint) {
    add = tokens[2] == Token::kAdd ? Add::kYes : tokens[2] == Token::kUnknown ? Add::kUnknown : Add::kNo;
  } else if (tokens[0] == Token::kWord && tokens[1] == Token::kUnknown) {
    add = Add::kUnknown;
  }
  const StatementKind kind = KindNow();
  if (kind == StatementKind::kAlterTable && add == Add::kNo) Note(FindingKind::kClauseWithoutAdd, line_);
  if (kind == StatementKind::kCreateTable && add == Add::kYes) Note(FindingKind::kClauseInCreateTable, line_);
}

void ShapeScanner::ParenthesisAt(bool in_code) {
  // The words went into a comment or a string after the clause.
  if (!in_code && first_key_ != nullptr && first_key_in_code_ && parenthesis_ > first_key_) {
    Note(FindingKind::kEditInCommentOrString, line_);
  }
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
  if (p > after && !one_blank && WordAtIn(p, p, end_, "key")) Note(FindingKind::kNearMiss, line);
}

void ShapeScanner::PendingForeign() {
  const char* p = begin_;
  while (p < stop_ && IsSpaceByte(*p)) ++p;
  if (p == stop_) return;  // still only white space
  foreign_pending_ = false;
  if (lex_ == Lex::kCode && WordAtIn(p, p, end_, "key")) Note(FindingKind::kNearMiss, foreign_line_);
}

const char* ShapeScanner::SetTermAt(const char* term) {
  ReadHead();
  if (!head_.decided() || head_.kind() != StatementKind::kSetTerm || head_from_ <= term) return nullptr;
  terminator_.assign(head_.new_terminator());
  statement_start_ = head_from_;
  return statement_start_;
}

void ShapeScanner::ReadHead() {
  if (statement_start_ != head_start_) {
    head_.Restart();
    head_start_ = statement_start_;
    head_from_ = statement_start_;
  }
  if (!head_.decided()) head_from_ = head_.Read(head_from_, stop_, terminator_);
}

StatementKind ShapeScanner::KindNow() {
  ReadHead();
  return head_.decided() ? head_.kind() : StatementKind::kOther;
}

const char* ShapeScanner::CodeFloor(Token& beyond, bool& carry) const {
  const char* floor = begin_;
  beyond = Token::kNone;
  carry = true;
  if (statement_start_ != nullptr) {
    floor = statement_start_;
    carry = false;
  }
  if (code_from_ != nullptr && code_from_ > floor) {
    floor = code_from_;
    beyond = Token::kUnknown;
    carry = false;
  }
  return floor;
}

namespace {

/// Reads tokens backwards from `p` down to `floor` into tokens[count...],
/// until there are `wanted`; returns how many there are then. A word that reaches a `cut` floor may
/// be the end of a longer one.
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
    while (p > floor && IsWordByte(p[-1])) --p;
    const auto size = static_cast<std::size_t>(word_end - p);
    if (p == floor && cut) {
      tokens[count++] = Token::kUnknown;
      break;
    }
    tokens[count++] = size == 3 && Matches(p, "add")           ? Token::kAdd
                      : size == 10 && Matches(p, "constraint") ? Token::kConstraint
                                                               : Token::kWord;
  }
  return count;
}

}  // namespace

ShapeScanner::Tokens ShapeScanner::TokensBefore(const char* p, std::size_t wanted) const {
  Token beyond = Token::kNone;
  bool carry = true;
  const char* const floor = CodeFloor(beyond, carry);
  Tokens tokens{};
  std::size_t count = ReadTokensBack<Token>(p, floor, false, tokens, 0, wanted);
  if (count < wanted && carry) {
    count = ReadTokensBack<Token>(tail_.bytes + tail_.size, tail_.bytes, tail_.cut, tokens, count, wanted);
    beyond = tail_.beyond;
  }
  while (count < tokens.size()) tokens[count++] = beyond;
  return tokens;
}

std::size_t ShapeScanner::LineOf(const char* p) {
  if (ruled_) return line_;
  counted_line_ += CountLineEnds(counted_, p, end_);
  counted_ = p;
  return counted_line_;
}

void ShapeScanner::Note(FindingKind kind, std::size_t line) {
  if (has_pending_ && pending_.line == line) {
    pending_.kind = std::min(pending_.kind, kind);
    return;
  }
  if (has_pending_) findings_.Add(pending_);
  pending_ = {line, kind};
  has_pending_ = true;
}

}  // namespace ibconv
