#include "conversion/finding.h"

#include <iterator>

namespace ibconv {
namespace {

// In the order of FindingKind.
constexpr std::string_view kTexts[] = {
    "\"(\" before the clause: the line's first \"(\" got \"Foreign Key\"; put that \"(\" back and write "
    "\"Foreign Key\" before the column list's \"(\"",
    "name and column list on two lines: the words \"Foreign Key\" are gone; write \"Foreign Key\" before "
    "the column list's \"(\"",
    "ADD before the clause: it now reads \"ADD Add Constraint\"; remove the first ADD",
    "clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" only in ALTER TABLE; write "
    "\"Constraint NAME Foreign Key (...)\" here",
    "clause with no ADD: ALTER TABLE needs \"ADD\" or \"ADD CONSTRAINT NAME\" before \"Foreign Key\"",
    "two clauses on one line: only the first was converted; put the second on a line of its own",
    "edit inside a comment or a string: text that is not SQL was changed; put back what the script had",
    "restrict inside a longer word: it was changed to \"No Action\"; put the word back",
    "RESTRICT action left: IB 5.11 does not take it; write \"No Action\"",
    "near miss: \"foreign key\" is converted only with one blank between the words; write it so, or "
    "convert the clause by hand",
};
static_assert(std::size(kTexts) == static_cast<std::size_t>(FindingKind::kNearMiss) + 1,
              "one text for each kind");

}  // namespace

std::string_view FindingText(FindingKind kind) { return kTexts[static_cast<std::size_t>(kind)]; }

void FindingList::Add(const Finding& finding) {
  ++count_;
  if (shown_.size() < kShown) {
    if (shown_.empty()) shown_.reserve(kShown);
    shown_.push_back(finding);
  }
}

}  // namespace ibconv
