// Lines that need a look: where the line rule leaves SQL that IB 5.11
// rejects, or changed text that is not SQL.
#ifndef IBCONV_CONVERSION_FINDING_H_
#define IBCONV_CONVERSION_FINDING_H_

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ibconv {

/// What is wrong with a line, most telling first: a line with several of
/// these is reported with the first. Its words are app/'s (FindingText).
enum class FindingKind : unsigned char {
  kParenthesisBeforeKey,   // `CHECK (X > 0) foreign key FK1 (A)`: that "(" got the words
  kKeyWordsLost,           // `ALTER TABLE C foreign key FK1` / `(A) ...`: no "(" to put them before
  kAddBeforeClause,        // `ADD foreign key FK1 (A)`: "ADD Add Constraint"
  kClauseInCreateTable,    // "Add Constraint" inside CREATE TABLE
  kClauseWithoutAdd,       // `ALTER TABLE C foreign key (A) ...`, kept, lacks ADD
  kSecondClause,           // a second clause in the IB 4 form on the same line
  kEditInCommentOrString,  // an edit landed in a comment or a quoted string
  kRestrictInWord,         // `RESTRICTED` became `No ActionED`
  kRestrictLeft,           // a RESTRICT action the rule did not change
  kNearMiss,               // `foreign  key`, `foreign<TAB>key`, `foreign` / `key`
  kShapeNotMended,         // with --sql: a statement it cannot read, left to the line rule
};

struct Finding {
  std::size_t line = 0;  // counted from 1, as editors count
  FindingKind kind{};
  bool operator==(const Finding&) const = default;
};

/// The findings of a script: the first of them, as many as it keeps, and how
/// many there are. What it keeps is bounded whatever the script's size.
class FindingList {
 public:
  /// How many findings the command line shows, and a list keeps unless told.
  static constexpr std::size_t kShown = 20;

  explicit FindingList(std::size_t kept = kShown) : kept_(kept) {}

  /// Adds `finding`, for a line after those added before.
  void Add(const Finding& finding) {
    ++count_;
    if (shown_.size() < kept_) {
      // Room for what the command line shows at once; a longer list grows.
      if (shown_.empty()) shown_.reserve(std::min(kept_, kShown));
      shown_.push_back(finding);
    }
  }

  const std::vector<Finding>& shown() const { return shown_; }
  std::size_t count() const { return count_; }
  /// How many are counted but not kept.
  std::size_t more() const { return count_ - shown_.size(); }

 private:
  std::size_t kept_;
  std::vector<Finding> shown_;
  std::size_t count_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FINDING_H_
