#include "conversion/foreign_key_rewrite.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "conversion/case_fold.h"

namespace ibconv {
namespace {

/// One replacement of a first occurrence.
using Edit = std::pair<const NoCaseNeedle&, std::string_view>;

// Makes `edits` on line `index` one after the other, each on the result of the
// one before, in `scratch`, which the pass keeps so that it allocates nothing
// per line. The line is stored back once, and only when an edit applied.
void EditLine(ScriptLines& lines, std::size_t index, std::initializer_list<Edit> edits, std::string& scratch) {
  scratch.assign(lines.View(index));
  bool changed = false;
  for (const auto& [pattern, replacement] : edits) changed |= ReplaceFirstNoCaseInPlace(scratch, pattern, replacement);
  if (changed) lines.Put(index, scratch);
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
    EditLine(lines, i, {{kKey, "Add Constraint "}, {kOpenParenthesis, " Foreign Key ("}}, scratch);
    // The referential actions stand on the next line, the first two of them;
    // a match on the last line has none to change.
    if (i + 1 < count) EditLine(lines, i + 1, {{kRestrict, "No Action"}, {kRestrict, "No Action"}}, scratch);
    if (progress) progress(i);
  }
}

}  // namespace ibconv
