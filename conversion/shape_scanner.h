// Lines that need a look, found from the SQL reader's masks as every byte of
// the one pass goes by, beside the conversion, which it never changes.
#ifndef IBCONV_CONVERSION_SHAPE_SCANNER_H_
#define IBCONV_CONVERSION_SHAPE_SCANNER_H_

#include <array>
#include <cstddef>
#include <deque>
#include <string_view>

#include "conversion/finding.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"
#include "sql/statement_head.h"

namespace ibconv {

/// Finds them (see FindingKind) in memory that grows with neither the script nor a line.
class ShapeScanner : public LineVisitor {
 public:
  explicit ShapeScanner(std::size_t kept = FindingList::kShown) : findings_(kept) {}

  void Read(const MaskedText& text) override;
  void Ruled(const RuledLine& line, const LineKeeper& keeper) override;
  void Answered(std::size_t first, std::size_t end) override;
  void NotMended(std::size_t line) override { Note(FindingKind::kShapeNotMended, line + 1); }
  void Finish(std::size_t lines) override;
  bool WantsCodeWordWindows() const override { return true; }

  /// What was found; complete once Finish has been called.
  const FindingList& findings() const { return findings_; }

 private:
  /// A token before a clause, nearest first, as far as [ADD] ADD [CONSTRAINT NAME] goes.
  enum class Token : unsigned char { kNone, kUnknown, kAdd, kConstraint, kWord, kMark };
  using Tokens = std::array<Token, 4>;

  /// The last code of a run, for the tokens before a clause at the next run's start.
  struct Tail {
    static constexpr std::size_t kSize = 64;
    char bytes[kSize];
    std::size_t size = 0;
    bool cut = false;            // bytes before these were left out: the first word may be part of one
    Token beyond = Token::kNone;  // what lies before them
  };

  /// Where the code before a clause in the run begins, and what lies before it.
  struct Floor {
    const char* at;
    Token beyond;
    bool carry;  // the run's start: the tail goes on before it
  };

  void Begin(const MaskedText& text);
  /// Reads the words in code of `text`; of a line the rule looked at, all
  /// its words and the "(" that got the rule's words.
  template <bool kRuled>
  void ReadWords(const MaskedText& text);
  /// Where the last statement and the last comment or string of `text` end.
  void MarkLastEnds(const MaskedText& text);
  void End();
  void WordAt(const MaskedText& text, const char* at, bool in_code, bool ruled);
  void KeyAt(const char* p, bool in_code);
  void ForeignAt(const char* after, std::size_t line);
  /// The kind of the statement at hand, head_ read from its start as far as it needs.
  StatementKind KindNow();
  Floor CodeFloor() const;
  /// The tokens before `p`, nearest first, the `wanted` first of them read.
  Tokens TokensBefore(const char* p, std::size_t wanted = 4) const;
  void Note(FindingKind kind, std::size_t line);

  // The run of whole lines at hand, [begin_, stop_).
  const char* begin_ = nullptr;
  const char* stop_ = nullptr;
  std::string_view terminator_ = ";";
  const char* statement_start_ = nullptr;  // just after the run's last terminator, if any
  const char* code_from_ = nullptr;        // just after the run's last comment or string, if any
  const char* first_word_ = nullptr;       // the first code of the run's last statement, if any
  const char* head_start_ = nullptr;       // the statement start head_ has read from (null: before the run)
  const char* head_from_ = nullptr;        // where head_ reads on

  // Carried from run to run.
  StatementHead head_;
  Tail tail_;
  bool foreign_pending_ = false;  // "foreign" and then only white space up to the run's end
  std::size_t foreign_line_ = 0;

  // The ruled line at hand: its number from 1, and what the rule did to it.
  std::size_t line_ = 0;
  bool holds_key_ = false;
  bool key_rewritten_ = false;
  int restricts_ = 0;
  const char* parenthesis_ = nullptr;  // its first "(", when the rule gave it the words
  const char* first_key_ = nullptr;
  bool first_key_in_code_ = false;
  int restricts_seen_ = 0;

  // With --sql: the lines [first, end), from 1, whose findings the mends answered, from the last noted on.
  struct Lines {
    std::size_t first;
    std::size_t end;
  };
  std::deque<Lines> answered_;
  bool rule_looked_ = true;  // by the line at hand, if handed to Ruled

  Finding pending_;  // the finding of the latest line (0: none), kept until a later line has one
  FindingList findings_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SHAPE_SCANNER_H_
