// The conversion itself: foreign-key clauses from the IB 4 form to the IB 5.11 one.
#ifndef IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_
#define IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/case_fold.h"

namespace ibconv {

/// The words that mark a foreign-key line, matched in any case.
inline constexpr std::string_view ForeignKeyText = "Foreign Key";

/// ForeignKeyText prepared for searching.
const NoCaseNeedle& ForeignKeyNeedle();

/// The edits of a line holding ForeignKeyText: its first occurrence becomes
/// "Add Constraint ", then the first "(" becomes " Foreign Key (". A line in
/// the IB 5.11 form already, whose first ForeignKeyText is followed by "("
/// after nothing but blanks (spaces or tabs), keeps its text. Returns whether
/// `line` changed: false exactly for such a line, when it holds the key.
bool RewriteKeyLine(std::string& line);

/// The edits of the line after one holding ForeignKeyText: its first two
/// occurrences of "restrict" become "No Action". Returns how many did (0 to 2).
int RewriteLineAfterKey(std::string& line);

/// What the edits of one line did.
struct LineEdit {
  bool holds_key = false;      // the line holds ForeignKeyText, so the next one follows a key
  bool key_rewritten = false;  // RewriteKeyLine changed it: false for a line kept in the IB 5.11 form
  int restricts = 0;           // RewriteLineAfterKey's count
  bool changed() const { return key_rewritten || restricts > 0; }
};

/// One line's edits in a pass: RewriteLineAfterKey when it `follows_key`,
/// then RewriteKeyLine when it holds ForeignKeyText.
LineEdit RewriteLine(std::string& line, bool follows_key);

/// Called with the index of each line that was rewritten, in order.
using ProgressReport = std::function<void(std::size_t line_index)>;

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FOREIGN_KEY_REWRITE_H_
