#include "conversion/foreign_key_rewrite.h"

namespace ibconv {
namespace {

// How many "restrict" the line after a key line gets changed.
int RestrictsToChange(std::string_view line, Follows previous) {
  if (previous == Follows::kNothing) return 0;
  if (previous == Follows::kRewrittenKey) return 2;
  // After a kept line: a line this program converted already holds its two.
  static const NoCaseNeedle kNoActionNeedle(kNoAction);
  int done = 0;
  for (std::size_t at = kNoActionNeedle.FindIn(line); at != std::string_view::npos && done < 2;
       at = kNoActionNeedle.FindIn(line, at + kNoAction.size())) {
    ++done;
  }
  return 2 - done;
}

// Adds an edit, keeping them in the order of their places.
void Add(LineEdit& edit, std::size_t at, std::size_t length, std::string_view text) {
  std::size_t i = static_cast<std::size_t>(edit.splice_count++);
  for (; i > 0 && edit.splices[i - 1].at > at; --i) edit.splices[i] = edit.splices[i - 1];
  edit.splices[i] = Splice{at, length, text};
}

}  // namespace

const NoCaseNeedle& ForeignKeyNeedle() {
  static const NoCaseNeedle kKey(ForeignKeyText);
  return kKey;
}

// Every edit is found in the line as read: what the edits write holds none
// of the words they look for, so the edits done one by one find the same places.
LineEdit RuleFor(std::string_view line, Follows previous) {
  static const NoCaseNeedle kRestrict("restrict");
  LineEdit edit;
  const int restricts = RestrictsToChange(line, previous);
  for (std::size_t from = 0; edit.restricts < restricts; ++edit.restricts) {
    const std::size_t at = kRestrict.FindIn(line, from);
    if (at == std::string_view::npos) break;
    Add(edit, at, kRestrict.size(), kNoAction);
    from = at + kRestrict.size();
  }
  const std::size_t key = ForeignKeyNeedle().FindIn(line);
  edit.holds_key = key != std::string_view::npos;
  if (edit.holds_key) {
    // "Foreign Key (" is what the rewrite makes: kept, so a second run changes nothing.
    const std::size_t next = line.find_first_not_of(" \t", key + ForeignKeyText.size());
    edit.key_rewritten = next == std::string_view::npos || line[next] != '(';
  }
  if (edit.key_rewritten) {
    Add(edit, key, ForeignKeyText.size(), kAddConstraint);
    const std::size_t parenthesis = line.find('(');
    if (parenthesis != std::string_view::npos) Add(edit, parenthesis, 1, kKeyBeforeParenthesis);
  }
  return edit;
}

}  // namespace ibconv
