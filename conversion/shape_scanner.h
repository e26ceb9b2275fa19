// Lines that need a look, found beside the conversion: a reader of the
// script's SQL shape (comments, quoted strings, statement ends and kinds)
// that sees every line of the one pass over the lines and never changes
// what the rule writes.
#ifndef IBCONV_CONVERSION_SHAPE_SCANNER_H_
#define IBCONV_CONVERSION_SHAPE_SCANNER_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/finding.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"
#include "conversion/sql_masks.h"
#include "sql/statement_head.h"

namespace ibconv {

/// Finds the lines of a script that need a look (see FindingKind) as the
/// lines go by, in memory that does not grow with the script or a line.
class ShapeScanner : public LineVisitor {
 public:
  /// Reads 32 bytes a step where `wide` (as fast as the processor allows),
  /// else 16; both find the same.
  explicit ShapeScanner(bool wide = SqlMasksWideAvailable()) : wide_(wide && SqlMasksWideAvailable()) {}

  void Untouched(const char* p, const char* end, const char* stop, std::size_t first) override;
  void Ruled(std::size_t number, std::string_view before, std::string_view after, std::string_view line_end,
             const LineEdit& edit) override;
  void Finish(std::size_t lines) override;
  /// The edits are known from `before` and the rule's LineEdit.
  bool WantsEditedText() const override { return false; }

  /// What was found; complete once Finish has been called.
  const FindingList& findings() const { return findings_; }

 private:
  /// Where in the SQL a byte stands.
  enum class Lex : unsigned char { kCode, kQuote, kDoubleQuote, kBlockComment, kLineComment };
  /// A token before a clause, nearest first, as far as ADD [CONSTRAINT NAME] goes.
  enum class Token : unsigned char { kNone, kUnknown, kAdd, kConstraint, kWord, kMark };
  using Tokens = std::array<Token, 3>;

  /// The last code before a buffer's end, as far as the tokens before a
  /// clause at the next buffer's start may need it.
  struct Tail {
    static constexpr std::size_t kSize = 64;
    char bytes[kSize];
    std::size_t size = 0;
    bool cut = false;            // bytes before these were left out: the first word may be part of one
    Token beyond = Token::kNone;  // what lies before them
  };

  void Begin(const char* begin, const char* stop, const char* end, bool ruled);
  void End();
  /// Reads [pos, to), all of it of the buffer at hand.
  void Scan(const char* pos, const char* to);
  /// From inside a comment or a quoted name at `pos`: where it ends, or `to`.
  const char* SkipNotCode(const char* pos, const char* to);
  /// At an r that may belong to a word that matters; returns where to read
  /// on from when it changed the terminator, else null.
  const char* WordAt(const char* r, bool in_code);
  void RestrictAt(bool in_code, bool whole_word);
  void KeyAt(const char* p, bool in_code);
  void ParenthesisAt(bool in_code);
  void ForeignAt(const char* after, std::size_t line);
  void PendingForeign();
  const char* SetTermAt(const char* term);
  /// Occurrences the rule counts inside [from, to), which is not code.
  void NotCodeOccurrences(const char* from, const char* to);
  /// head_ read as far as it needs, from the start of the statement at hand.
  void ReadHead();
  StatementKind KindNow();
  /// Where the code before `p` in the buffer begins, and what lies before that.
  const char* CodeFloor(Token& beyond, bool& carry) const;
  /// The tokens before `p`, nearest first, the `wanted` first of them read.
  Tokens TokensBefore(const char* p, std::size_t wanted = 3) const;
  std::size_t LineOf(const char* p);
  void Note(FindingKind kind, std::size_t line);

  // The buffer at hand: its lines [begin_, stop_), readable up to end_.
  const char* begin_ = nullptr;
  const char* stop_ = nullptr;
  const char* end_ = nullptr;
  bool ruled_ = false;
  std::size_t line_ = 0;  // of a ruled line, or of begin_ in a run; from 1
  const char* counted_ = nullptr;  // in a run: the lines before it are counted into counted_line_
  std::size_t counted_line_ = 0;
  const char* statement_start_ = nullptr;  // just after the buffer's last terminator, if any
  const char* code_from_ = nullptr;        // just after the buffer's last comment or string, if any
  const char* head_start_ = nullptr;       // the statement start head_ has read from (null: before the buffer)
  const char* head_from_ = nullptr;        // where head_ reads on

  // Carried from line to line.
  Lex lex_ = Lex::kCode;
  std::string terminator_ = ";";
  StatementHead head_;
  Tail tail_;
  bool foreign_pending_ = false;  // "foreign" and then only white space up to here
  std::size_t foreign_line_ = 0;

  // The ruled line at hand.
  LineEdit edit_;
  const char* parenthesis_ = nullptr;  // its first "(", when the rule gave it the words
  const char* first_key_ = nullptr;
  bool first_key_in_code_ = false;
  int restricts_seen_ = 0;

  bool has_pending_ = false;  // the finding of the latest line, kept until a later line has one
  Finding pending_;
  FindingList findings_;
  const bool wide_;
  alignas(16) char pad_[kSqlMasksReach];  // the last bytes of a buffer, with zeros after
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SHAPE_SCANNER_H_
