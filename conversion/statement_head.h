// The first words of an SQL statement, read a piece at a time: which kind of
// statement it is, and, for isql's SET TERM, the terminator it sets.
#ifndef IBCONV_CONVERSION_STATEMENT_HEAD_H_
#define IBCONV_CONVERSION_STATEMENT_HEAD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ibconv {

/// Which statement a line belongs to, as far as foreign-key clauses care.
enum class StatementKind : unsigned char { kOther, kCreateTable, kAlterTable, kSetTerm };

/// Whether `c` may be part of a word (a name or a keyword): a letter, a
/// digit, "_", "$", or any byte above ASCII (letters of the code page).
inline bool IsWordByte(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return (u | 0x20u) - 'a' < 26u || u - '0' < 10u || u == '_' || u == '$' || u >= 0x80u;
}

/// Whether `c` is white space between words: blank, tab, line end, form feed.
inline bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/// Reads a statement from its start (just after the terminator of the one
/// before) over blanks, line ends and comments to its first words, and
/// decides its kind there.
class StatementHead {
 public:
  /// The longest terminator SET TERM may set.
  static constexpr std::size_t kLongestTerminator = 16;

  /// Reads on from `p` in [p, end), which ends at a line end or at the end of
  /// the text: whole words, never half of one. `terminator` is the one in
  /// force. Returns where it stopped: where it decided, or `end`.
  const char* Read(const char* p, const char* end, std::string_view terminator);

  /// Whether the kind is known.
  bool decided() const { return phase_ == Phase::kDecided; }
  /// The statement's kind; kOther until decided.
  StatementKind kind() const { return kind_; }
  /// For kSetTerm: the terminator it sets. The statement ends where Read stopped.
  std::string_view new_terminator() const { return new_terminator_; }

 private:
  enum class Phase : unsigned char { kFirstWord, kSecondWord, kDecided };
  enum class Comment : unsigned char { kNone, kLine, kBlock };
  enum class Word : unsigned char { kCreate, kAlter, kSet, kTable, kTerm, kOther };

  static Word WordOf(const char* begin, const char* end);
  const char* Decide(StatementKind kind, const char* at);
  /// After SET TERM: the new terminator, then the one in force, on this line.
  const char* ReadNewTerminator(const char* p, const char* end, std::string_view terminator);

  Phase phase_ = Phase::kFirstWord;
  Comment comment_ = Comment::kNone;
  Word first_ = Word::kOther;
  StatementKind kind_ = StatementKind::kOther;
  std::string new_terminator_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_STATEMENT_HEAD_H_
