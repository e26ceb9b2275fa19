// The conversion itself: foreign-key clauses from the IB 4 form to the IB 5.11 one.
#ifndef IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_
#define IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/case_fold.h"

namespace ibconv {

/// The words that mark a foreign-key line, matched in any case.
inline constexpr std::string_view ForeignKeyText = "Foreign Key";

/// What the rule writes: the key's new words, what goes before its "(", a RESTRICT's action.
inline constexpr std::string_view kAddConstraint = "Add Constraint ";
inline constexpr std::string_view kKeyBeforeParenthesis = " Foreign Key (";
inline constexpr std::string_view kNoAction = "No Action";

/// ForeignKeyText prepared for searching.
const NoCaseNeedle& ForeignKeyNeedle();

/// What the line before a line was, as far as the rule goes.
enum class Follows {
  kNothing,       // no key line
  kRewrittenKey,  // a key line in the IB 4 form, rewritten
  kKeptKey,       // a key line already in the IB 5.11 form, kept
};

/// One edit of a line: `length` bytes at `at` in the line as read become `text`.
struct Splice {
  std::size_t at;
  std::size_t length;
  std::string_view text;
  bool operator==(const Splice&) const = default;
};

/// What the rule does to one line: splices of the line as read, in order, never overlapping.
struct LineEdit {
  /// Copies touch only the splices in use: a line goes through several.
  LineEdit() {}
  LineEdit(const LineEdit& other) { *this = other; }
  LineEdit& operator=(const LineEdit& other) {
    holds_key = other.holds_key;
    key_rewritten = other.key_rewritten;
    restricts = other.restricts;
    splice_count = other.splice_count;
    std::copy_n(other.splices.begin(), splice_count, splices.begin());
    return *this;
  }

  static constexpr std::size_t kMostSplices = 8;

  bool holds_key = false;      // the line holds ForeignKeyText, so the next one follows a key
  bool key_rewritten = false;  // its key became "Add Constraint ": false for a line kept in the IB 5.11 form
  int restricts = 0;           // "restrict" made "No Action" on it (0 to 2)
  // The first splice_count are in use; the rest stay unset (zeroing them took
  // 2% of a conversion). The rule makes four at most, --sql's mends eight.
  std::array<Splice, kMostSplices> splices;
  int splice_count = 0;
  bool SameSplices(const LineEdit& other) const {
    return std::equal(splices.begin(), splices.begin() + splice_count, other.splices.begin(),
                      other.splices.begin() + other.splice_count);
  }
  Follows next() const {
    return !holds_key ? Follows::kNothing : key_rewritten ? Follows::kRewrittenKey : Follows::kKeptKey;
  }
};

/// The rule for `line`, after what `previous` says:
/// - after a key line, its first two "restrict" (any case) become "No Action" (after one kept in the IB 5.11
///   form, as many as make two with its "No Action", so that converting the output again changes nothing);
/// - then its ForeignKeyText becomes "Add Constraint " and its first "(" " Foreign Key (", unless blanks alone
///   lie between the key and a "(": the IB 5.11 form, kept.
LineEdit RuleFor(std::string_view line, Follows previous);

/// Calls `piece` with each piece of `line` with `edit` done, in order.
template <typename Piece>
void ForEachEditedPiece(std::string_view line, const LineEdit& edit, Piece&& piece) {
  std::size_t from = 0;
  for (int i = 0; i < edit.splice_count; ++i) {
    const Splice& splice = edit.splices[static_cast<std::size_t>(i)];
    piece(line.substr(from, splice.at - from));
    piece(splice.text);
    from = splice.at + splice.length;
  }
  piece(line.substr(from));
}

/// Called with the index of each line that holds the key, in order.
using ProgressReport = std::function<void(std::size_t line_index)>;

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_
