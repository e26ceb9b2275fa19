#include "conversion/foreign_key_rewrite.h"

#include <string>

#include "conversion/case_fold.h"

namespace ibconv {
namespace {

// Replaces the first occurrence of `pattern` in line `index`, building the
// new line in `scratch`, which the pass keeps so that it allocates nothing per
// line; a line without one is left alone rather than stored again unchanged.
void ReplaceInLine(ScriptLines& lines, std::size_t index, const NoCaseNeedle& pattern,
                   std::string_view replacement, std::string& scratch) {
  if (ReplaceFirstNoCaseInto(lines.View(index), pattern, replacement, scratch)) lines.Put(index, scratch);
}

}  // namespace

void RewriteForeignKeys(ScriptLines& lines, const ProgressReport& progress) {
  static const NoCaseNeedle kKey(ForeignKeyText);
  static const NoCaseNeedle kOpenParenthesis("(");
  static const NoCaseNeedle kRestrict("restrict");

  std::string scratch;
  const std::size_t count = lines.Count();
  for (std::size_t i = lines.NextLineContaining(0, kKey); i < count;
       i = lines.NextLineContaining(i + 1, kKey)) {
    ReplaceInLine(lines, i, kKey, "Add Constraint ", scratch);
    ReplaceInLine(lines, i, kOpenParenthesis, " Foreign Key (", scratch);
    // The referential actions stand on the next line; a match on the last
    // line has none to change.
    if (i + 1 < count) {
      for (int occurrence = 0; occurrence < 2; ++occurrence) {
        ReplaceInLine(lines, i + 1, kRestrict, "No Action", scratch);
      }
    }
    if (progress) progress(i);
  }
}

}  // namespace ibconv
