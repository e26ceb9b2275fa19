// Byte-at-a-time stand-in used while the vector reader is built.
#include "sql/sql_reader.h"

#include <cstring>
#include <string>

#include "sql/statement_head.h"

namespace ibconv {
namespace {
struct State {
  SqlLex lex = SqlLex::kCode;
  std::string terminator = ";";
  bool pending_start = true;
  bool prev_cr = false;
  int skip = 0;           // bytes of a token already decided
  std::uint64_t kind = 0;  // 1 comment 2 string 3 name
  bool head_open = false;
  StatementHead head;
  std::string new_terminator;
  bool set_pending = false;
};
State& S(const void* self) {
  static State s;
  (void)self;
  return s;
}
}  // namespace

static SqlReader::Body g_body = SqlReader::Body::kPlain;
SqlReader::Body SqlReader::DefaultBody() { return g_body; }
void SqlReader::UseBody(Body body) { g_body = body; }
bool SqlReader::Runs(Body body) { return body == Body::kPlain; }
SqlReader::SqlReader(Body) { S(this) = State(); }
std::string_view SqlReader::terminator() const { return S(this).terminator; }
SqlLex SqlReader::lex() const { return S(this).lex; }

void SqlReader::Read(const char* text, std::size_t size, const char* readable, SqlWindow* windows) {
  State& s = S(this);
  const std::size_t n_windows = WindowsFor(size);
  for (std::size_t k = 0; k < n_windows; ++k) windows[k] = SqlWindow{};
  auto at = [&](std::size_t i) -> char { return text + i < readable ? text[i] : '\0'; };
  for (std::size_t i = 0; i < size; ++i) {
    SqlWindow& w = windows[i / 64];
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const char c = text[i];
    if (c == '\n' || (c == '\r' && at(i + 1) != '\n')) w.line_ends |= bit;
    if ((c == '\n' && !(i > 0 ? text[i - 1] == '\r' : s.prev_cr)) || (c == '\r' && at(i + 1) != '\n'))
      w.bare_line_ends |= bit;
    const char l0 = static_cast<char>(c | 0x20), l1 = static_cast<char>(at(i + 1) | 0x20),
               l2 = static_cast<char>(at(i + 2) | 0x20), l3 = static_cast<char>(at(i + 3) | 0x20);
    if ((l0 == 'f' && l1 == 'o' && l2 == 'r' && l3 == 'e') || (l0 == 'k' && l1 == 'e' && l2 == 'y') ||
        (l0 == 'r' && l1 == 'e' && l2 == 's' && l3 == 't'))
      w.words |= bit;
    if (c == '(') w.parentheses |= bit;
    if (s.skip > 0) {
      --s.skip;
      if (s.kind == 1) w.comments |= bit;
      if (s.kind == 4) {
        if (s.skip == 0) {
          w.statement_ends |= bit;
          s.pending_start = true;
          if (s.set_pending) {
            s.terminator = s.new_terminator;
            s.set_pending = false;
          }
        }
      }
      continue;
    }
    switch (s.lex) {
      case SqlLex::kLineComment:
        if (c == '\r' || c == '\n') {
          s.lex = SqlLex::kCode;
          break;
        }
        w.comments |= bit;
        continue;
      case SqlLex::kBlockComment:
        w.comments |= bit;
        if (c == '*' && at(i + 1) == '/') {
          s.lex = SqlLex::kCode;
          s.skip = 1;
          s.kind = 1;
        }
        continue;
      case SqlLex::kString:
        w.strings |= bit;
        if (c == '\'') s.lex = SqlLex::kCode;
        continue;
      case SqlLex::kQuotedName:
        w.quoted_names |= bit;
        if (c == '"') s.lex = SqlLex::kCode;
        continue;
      case SqlLex::kCode:
        break;
    }
    if (s.lex != SqlLex::kCode) continue;
    if (c == '-' && at(i + 1) == '-') {
      s.lex = SqlLex::kLineComment;
      w.comments |= bit;
      continue;
    }
    if (c == '/' && at(i + 1) == '*') {
      s.lex = SqlLex::kBlockComment;
      w.comments |= bit;
      s.skip = 1;
      s.kind = 1;
      continue;
    }
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    if (s.pending_start && !space) {
      w.statement_starts |= bit;
      s.pending_start = false;
      if ((c | 0x20) == 's' && (at(i + 1) | 0x20) == 'e' && (at(i + 2) | 0x20) == 't' && !IsWordByte(at(i + 3))) {
        s.head.Restart();
        const char* stop = s.head.Read(text + i, readable, s.terminator);
        if (s.head.decided() && s.head.kind() == StatementKind::kSetTerm) {
          s.new_terminator = std::string(s.head.new_terminator());
          s.set_pending = true;
          (void)stop;
        }
      }
    }
    if (c == '\'') {
      s.lex = SqlLex::kString;
      w.strings |= bit;
      continue;
    }
    if (c == '"') {
      s.lex = SqlLex::kQuotedName;
      w.quoted_names |= bit;
      continue;
    }
    const std::string& t = s.terminator;
    bool match = true;
    for (std::size_t j = 0; j < t.size(); ++j) match = match && at(i + j) == t[j];
    if (match) {
      if (t.size() == 1) {
        w.statement_ends |= bit;
        s.pending_start = true;
        if (s.set_pending) {
          s.terminator = s.new_terminator;
          s.set_pending = false;
        }
      } else {
        s.skip = static_cast<int>(t.size()) - 1;
        s.kind = 4;
      }
    }
  }
  if (size > 0) s.prev_cr = text[size - 1] == '\r';
}

}  // namespace ibconv
