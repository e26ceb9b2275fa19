// The first words of an SQL statement, read a piece at a time: which kind of
// statement it is, and, for isql's SET TERM, the terminator it sets.
#ifndef IBCONV_SQL_STATEMENT_HEAD_H_
#define IBCONV_SQL_STATEMENT_HEAD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ibconv {

/// Which statement a line belongs to, as far as foreign-key clauses care.
enum class StatementKind : unsigned char { kOther, kCreateTable, kAlterTable, kSetTerm };

inline constexpr auto kByteClasses = [] {
  std::array<unsigned char, 256> of{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (letter || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80) of[c] = 1;
  }
  for (const char c : {' ', '\t', '\n', '\r', '\f', '\v'}) of[static_cast<unsigned char>(c)] = 2;
  return of;
}();

/// Whether `c` may be part of a name or a keyword: bytes above ASCII are letters of the code page.
inline bool IsWordByte(char c) { return kByteClasses[static_cast<unsigned char>(c)] == 1; }

inline bool IsSpaceByte(char c) { return kByteClasses[static_cast<unsigned char>(c)] == 2; }

/// Whether the bytes at `p` (at least small.size() of them) are `small`, in
/// small ASCII letters, in any case: eight or four bytes at a time with 0x20
/// set in each, which makes capitals small (and NUL a blank).
inline bool MatchesNoCase(const char* p, std::string_view small) {
  const std::size_t size = small.size();
  auto same = [&]<typename Word>(std::size_t at, Word) {
    Word have;
    Word want;
    std::memcpy(&have, p + at, sizeof have);
    std::memcpy(&want, small.data() + at, sizeof want);
    return (have | static_cast<Word>(0x2020202020202020u)) == want;
  };
  if (size >= 8) {
    for (std::size_t i = 0; size - i > 8; i += 8) {
      if (!same(i, std::uint64_t{})) return false;
    }
    return same(size - 8, std::uint64_t{});
  }
  if (size >= 4) return same(0, std::uint32_t{}) && same(size - 4, std::uint32_t{});
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<char>(p[i] | 0x20) != small[i]) return false;
  }
  return true;
}

/// Reads a statement from its start over blanks, line ends and comments to
/// its first words, and decides its kind there.
class StatementHead {
 public:
  static constexpr std::size_t kLongestTerminator = 16;

  /// Reads on from `p` in [p, end), which ends at a line end or the text's
  /// end, with `terminator` in force. Returns where it decided, or `end`.
  const char* Read(const char* p, const char* end, std::string_view terminator);

  void Restart() {
    phase_ = Phase::kFirstWord;
    comment_ = Comment::kNone;
    kind_ = StatementKind::kOther;
  }

  bool decided() const { return phase_ == Phase::kDecided; }
  /// The statement's kind; kOther until decided.
  StatementKind kind() const { return kind_; }
  /// For kSetTerm: the terminator it sets. The statement ends where Read stopped.
  std::string_view new_terminator() const { return {new_terminator_, new_terminator_size_}; }

 private:
  enum class Phase : unsigned char { kFirstWord, kSecondWord, kDecided };
  enum class Comment : unsigned char { kNone, kLine, kBlock };
  enum class Word : unsigned char { kCreate, kAlter, kSet, kTable, kTerm, kOther };

  /// The word that starts at `p`, in [p, end), and `p` moved past it.
  static Word TakeWord(const char*& p, const char* end);
  const char* Decide(StatementKind kind, const char* at) {
    kind_ = kind;
    phase_ = Phase::kDecided;
    return at;
  }
  /// After SET TERM: the new terminator, then the one in force, on this line.
  const char* ReadNewTerminator(const char* p, const char* end, std::string_view terminator);

  Phase phase_ = Phase::kFirstWord;
  Comment comment_ = Comment::kNone;
  Word first_ = Word::kOther;
  StatementKind kind_ = StatementKind::kOther;
  unsigned char new_terminator_size_ = 0;
  char new_terminator_[kLongestTerminator];
};

}  // namespace ibconv

#endif  // IBCONV_SQL_STATEMENT_HEAD_H_
