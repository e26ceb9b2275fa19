#include "sql/statement_head.h"

#include <utility>

namespace ibconv {
namespace {

/// Where "CREATE TABLE" or "ALTER TABLE", its words apart by white space
/// alone, ends if it stands at `p` in [p, end), its kind in `kind`; else null.
const char* TableHeadEnd(const char* p, const char* end, StatementKind& kind) {
  const auto room = static_cast<std::size_t>(end - p);
  const bool create = room >= 12 && MatchesNoCase(p, "create");
  if (!create && !(room >= 11 && MatchesNoCase(p, "alter"))) return nullptr;
  kind = create ? StatementKind::kCreateTable : StatementKind::kAlterTable;
  std::size_t at = create ? 6 : 5;
  if (!IsSpaceByte(p[at])) return nullptr;
  while (at < room && IsSpaceByte(p[at])) ++at;
  if (room - at < 5 || !MatchesNoCase(p + at, "table")) return nullptr;
  at += 5;
  if (at < room && IsWordByte(p[at])) return nullptr;
  return p + at;
}

}  // namespace

StatementHead::Word StatementHead::TakeWord(const char*& p, const char* end) {
  static constexpr std::pair<std::string_view, Word> kKnown[] = {
      {"alter", Word::kAlter}, {"create", Word::kCreate}, {"set", Word::kSet},
      {"table", Word::kTable}, {"term", Word::kTerm}};
  const char* const start = p;
  while (p < end && IsWordByte(*p)) ++p;
  for (const auto& [small, word] : kKnown) {
    if (static_cast<std::size_t>(p - start) == small.size() && MatchesNoCase(start, small)) return word;
  }
  return Word::kOther;
}

const char* StatementHead::Read(const char* p, const char* end, std::string_view terminator) {
  // The heads the scanner reads are nearly all a CREATE or ALTER TABLE from
  // its first word: matched whole in a few comparisons, not a byte a step.
  if (phase_ == Phase::kFirstWord && comment_ == Comment::kNone) {
    StatementKind kind = StatementKind::kOther;
    if (const char* const after = TableHeadEnd(p, end, kind)) return Decide(kind, after);
  }
  while (p < end && phase_ != Phase::kDecided) {
    const char c = *p;
    if (comment_ == Comment::kBlock) {
      const bool close = c == '*' && end - p > 1 && p[1] == '/';
      if (close) comment_ = Comment::kNone;
      p += close ? 2 : 1;
      continue;
    }
    if (comment_ == Comment::kLine || IsSpaceByte(c)) {  // a line end ends a line comment
      if (c == '\n' || c == '\r') comment_ = Comment::kNone;
      ++p;
      continue;
    }
    if ((c == '-' || c == '/') && end - p > 1 && p[1] == (c == '-' ? '-' : '*')) {
      comment_ = c == '-' ? Comment::kLine : Comment::kBlock;
      p += 2;
      continue;
    }
    if (!IsWordByte(c)) return Decide(StatementKind::kOther, p);
    const Word word = TakeWord(p, end);
    if (phase_ == Phase::kFirstWord) {
      if (word != Word::kCreate && word != Word::kAlter && word != Word::kSet) return Decide(StatementKind::kOther, p);
      first_ = word;
      phase_ = Phase::kSecondWord;
      continue;
    }
    if (first_ == Word::kSet && word == Word::kTerm) return ReadNewTerminator(p, end, terminator);
    if (first_ == Word::kSet || word != Word::kTable) return Decide(StatementKind::kOther, p);
    return Decide(first_ == Word::kCreate ? StatementKind::kCreateTable : StatementKind::kAlterTable, p);
  }
  return p;
}

const char* StatementHead::ReadNewTerminator(const char* p, const char* end, std::string_view terminator) {
  auto skip_blanks = [end](const char* q) {
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    return q;
  };
  p = skip_blanks(p);
  const char* const token = p;
  while (p < end && !IsSpaceByte(*p) && !std::string_view(p, end).starts_with(terminator)) ++p;
  const std::string_view set(token, p);
  p = skip_blanks(p);
  // A terminator that holds a quote, or opens a comment, would make the
  // rest of the script unreadable; isql users do not write one.
  const bool usable = !set.empty() && set.size() <= kLongestTerminator &&
                      set.find_first_of("'\"") == std::string_view::npos && set.find("--") == std::string_view::npos &&
                      set.find("/*") == std::string_view::npos;
  if (!usable || terminator.empty() || !std::string_view(p, end).starts_with(terminator))
    return Decide(StatementKind::kOther, p);
  std::memcpy(new_terminator_, set.data(), set.size());
  new_terminator_size_ = static_cast<unsigned char>(set.size());
  return Decide(StatementKind::kSetTerm, p + terminator.size());
}

}  // namespace ibconv
