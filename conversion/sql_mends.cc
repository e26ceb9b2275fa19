#include "conversion/sql_mends.h"

#include <algorithm>
#include <bit>

#include "conversion/foreign_key_rewrite.h"
#include "sql/statement_head.h"

namespace ibconv {
namespace {

constexpr std::string_view kConstraint = "Constraint ";
constexpr std::string_view kAdd = "Add ";

/// One token of code, or kNone past the text's edge.
struct Token {
  enum class Kind : unsigned char { kNone, kWord, kName, kString, kMark };
  Kind kind = Kind::kNone;
  const char* begin = nullptr;
  const char* end = nullptr;

  bool Is(std::string_view small) const {
    return kind == Kind::kWord && static_cast<std::size_t>(end - begin) == small.size() && MatchesNoCase(begin, small);
  }
  bool IsMark(char c) const { return kind == Kind::kMark && *begin == c; }
  /// A quoted name, or a word that is none of a constraint's words.
  bool IsName() const {
    if (kind == Kind::kName) return true;
    if (kind != Kind::kWord) return false;
    for (const std::string_view word : {"add", "constraint", "foreign", "key", "references", "primary", "unique",
                                        "check", "on", "restrict"}) {
      if (Is(word)) return false;
    }
    return true;
  }
};

class StatementMender {
 public:
  StatementMender(const MaskedBytes& text, const char* start, const char* end, std::vector<SqlEdit>& edits)
      : text_(text), start_(start), end_(end), edits_(edits) {}

  bool Mend() {
    const std::size_t first_edit = edits_.size();
    const Token first = After(start_);
    const Token second = After(first.end != nullptr ? first.end : end_);
    const bool table = second.Is("table");
    create_ = table && first.Is("create");
    const bool alter = table && first.Is("alter");
    if (table) table_name_ = After(second.end);
    for (const char* word = NextWord(start_); word != nullptr; word = NextWord(word + 1)) {
      // "key" matters only after "foreign", which looks for it.
      if ((word > start_ && IsWordByte(word[-1])) || (*word | 0x20) == 'k') continue;
      const Token token = After(word);
      const bool restrict = token.Is("restrict");
      const bool foreign = token.Is("foreign");
      if (!restrict && !foreign) continue;
      if ((!create_ && !alter) || (restrict && !Action(word)) || (foreign && !Clause(token))) {
        edits_.resize(first_edit);
        return false;
      }
    }
    std::sort(edits_.begin() + static_cast<std::ptrdiff_t>(first_edit), edits_.end(),
              [](const SqlEdit& a, const SqlEdit& b) { return a.at < b.at; });
    return true;
  }

 private:
  /// The token of code that starts at or after `p`, over white space and
  /// comments; `commented` tells whether a comment lay before it.
  Token After(const char* p, bool* commented = nullptr) const {
    // From code, white space is code or comment; a string or a name begins
    // with its quote. A comment begins and ends with bytes that are not white.
    for (; p < end_; ++p) {
      if (IsSpaceByte(*p)) continue;
      if (!text_.Has(p, &SqlWindow::comments)) break;
      if (commented != nullptr) *commented = true;
    }
    if (p >= end_) return {};
    const Token::Kind kind = KindAt(p);
    const char* q = p + 1;
    if (kind == Token::Kind::kWord) {
      while (q < end_ && IsWordByte(*q)) ++q;  // a comment, a string or a name starts with no word byte
    } else if (kind != Token::Kind::kMark) {
      // A quote closes it: the next byte after the closing quote may open another.
      while (q < end_ && text_.Has(q, Quoted(kind)) && *q != *p) ++q;
      q = std::min(q + 1, end_);
    }
    return {kind, p, q};
  }

  /// The token of code that ends at or before `p`, over the same.
  Token Before(const char* p) const {
    while (p > start_ && (IsSpaceByte(p[-1]) || text_.Has(p - 1, &SqlWindow::comments))) --p;
    if (p <= start_) return {};
    const Token::Kind kind = KindAt(p - 1);
    const char* q = p - 1;
    if (kind == Token::Kind::kWord) {
      while (q > start_ && IsWordByte(q[-1])) --q;  // and ends with none
    } else if (kind != Token::Kind::kMark) {
      while (q > start_ && text_.Has(q - 1, Quoted(kind)) && q[-1] != p[-1]) --q;
      if (q > start_) --q;
    }
    return {kind, q, p};
  }

  /// What the byte at `p`, in code or in a quoted name or string, begins or ends.
  Token::Kind KindAt(const char* p) const {
    if (text_.Has(p, &SqlWindow::quoted_names)) return Token::Kind::kName;
    if (text_.Has(p, &SqlWindow::strings)) return Token::Kind::kString;
    return IsWordByte(*p) ? Token::Kind::kWord : Token::Kind::kMark;
  }
  static std::uint64_t SqlWindow::*Quoted(Token::Kind kind) {
    return kind == Token::Kind::kName ? &SqlWindow::quoted_names : &SqlWindow::strings;
  }

  /// The first place at or after `p`, before the statement's end, where the
  /// reader marked a word in code ("fore", "key" or "rest"); null if none.
  const char* NextWord(const char* p) const {
    for (auto at = static_cast<std::size_t>(p - text_.base); text_.base + at < end_; at = (at / 64 + 1) * 64) {
      const SqlWindow& window = text_.windows[at / 64];
      const std::uint64_t words = window.words & ~window.not_code() & (~std::uint64_t{0} << (at % 64));
      if (words == 0) continue;
      const char* const word = text_.base + (at / 64) * 64 + std::countr_zero(words);
      return word < end_ ? word : nullptr;
    }
    return nullptr;
  }

  bool Clause(const Token& foreign_word) {
    bool commented = false;
    const Token key = After(foreign_word.end, &commented);
    if (!key.Is("key")) return true;  // "foreign" as a name: no clause
    if (commented) return false;  // the words are replaced whole: a comment between them would go
    const Token after_key = After(key.end);
    if (after_key.IsMark('(')) return KeptClause(foreign_word);
    if (!after_key.IsName()) return false;
    const Token parenthesis = After(after_key.end);
    return parenthesis.IsMark('(') && OldClause(foreign_word, key, parenthesis);
  }

  /// `foreign key NAME (`: the IB 4 form.
  bool OldClause(const Token& foreign, const Token& key, const Token& parenthesis) {
    const Token before = Before(foreign.begin);
    if (before.Is("constraint") || (before.IsName() && Before(before.begin).Is("constraint"))) return false;
    const int adds = TakeAdds(before, foreign);
    if (adds < 0) return false;
    // No ADD of its own in CREATE TABLE, nor after the author's, which stands once.
    const std::string_view words = create_ || adds > 0 ? kConstraint : kAddConstraint;
    // The words become the new ones as if one blank stood between them; a
    // line end between them stays, and each word goes on its own line.
    const std::string_view between(foreign.end, static_cast<std::size_t>(key.begin - foreign.end));
    const bool one_line = between.find_first_of("\r\n") == std::string_view::npos;
    const char* const replaced_end = one_line ? key.end : foreign.end;
    edits_.push_back(
        {foreign.begin, static_cast<std::size_t>(replaced_end - foreign.begin), words, SqlEdit::What::kKeyWords});
    if (!one_line) edits_.push_back({key.begin, static_cast<std::size_t>(key.end - key.begin), {}});
    edits_.push_back({parenthesis.begin, 1, kKeyBeforeParenthesis});
    return true;
  }

  /// `[ADD [ADD]] [CONSTRAINT NAME] foreign key (`: the IB 5.11 form.
  bool KeptClause(const Token& foreign) {
    edits_.push_back({foreign.begin, 0, {}, SqlEdit::What::kKeptKey});
    Token first = foreign;  // the clause's first word
    Token before = Before(foreign.begin);
    if (before.Is("constraint")) return false;  // a CONSTRAINT with no name
    if (before.IsName() && Before(before.begin).Is("constraint")) {
      first = Before(before.begin);
      before = Before(first.begin);
    }
    const int adds = TakeAdds(before, first);
    if (adds < 0) return false;
    if (adds < AddsTaken()) edits_.push_back({first.begin, 0, kAdd});
    return true;
  }

  int AddsTaken() const { return create_ ? 0 : 1; }

  /// The ADDs back from `before`, which stands before the clause's first word
  /// `first`, the one past AddsTaken removed (the rule's, in ALTER TABLE "ADD
  /// Add Constraint"); -1 for more, or where no clause may follow.
  int TakeAdds(const Token& before, const Token& first) {
    int adds = 0;
    Token lead = before;
    for (; lead.Is("add"); lead = Before(lead.begin)) {
      if (++adds > AddsTaken() + 1) return -1;
    }
    if (!Leads(lead)) return -1;
    if (adds > AddsTaken()) {
      // It goes with the blanks after it on its line.
      const char* end = before.end;
      while (end < first.begin && (*end == ' ' || *end == '\t')) ++end;
      edits_.push_back({before.begin, static_cast<std::size_t>(end - before.begin), {}});
    }
    return adds;
  }

  /// Whether a clause may follow `lead`, what stands before its ADD or before it:
  /// a "," or the table's "(" (CREATE TABLE) or name (ALTER TABLE). Elsewhere
  /// its mends would not read the same a second time.
  bool Leads(const Token& lead) const {
    if (lead.IsMark(',')) return true;
    return create_ ? lead.IsMark('(') : lead.begin == table_name_.begin && lead.begin != nullptr;
  }

  /// A RESTRICT in code: a key's action, in a clause or after a column's
  /// REFERENCES, becomes NO ACTION; anywhere else it is a shape not known.
  bool Action(const char* restrict) {
    const Token event = Before(restrict);
    if (!(event.Is("delete") || event.Is("update")) || !Before(event.begin).Is("on")) return false;
    edits_.push_back({restrict, 8, kNoAction, SqlEdit::What::kRestrict});
    return true;
  }

  const MaskedBytes& text_;
  const char* const start_;
  const char* const end_;
  bool create_ = false;
  Token table_name_;  // ALTER TABLE's or CREATE TABLE's third token
  std::vector<SqlEdit>& edits_;
};

}  // namespace

bool MendStatement(const MaskedBytes& text, const char* start, const char* end, std::vector<SqlEdit>& edits) {
  return StatementMender(text, start, end, edits).Mend();
}

}  // namespace ibconv
