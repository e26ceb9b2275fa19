#include "conversion/finding.h"

#include "conversion/message_table.h"

namespace ibconv {

static_assert(static_cast<int>(Text::kFindingShapeNotMended) - static_cast<int>(Text::kFindingParenthesisBeforeKey) ==
                  static_cast<int>(FindingKind::kShapeNotMended),
              "one text for each kind, in its order");

std::string_view FindingText(FindingKind kind) {
  return FormOf(static_cast<Text>(static_cast<int>(Text::kFindingParenthesisBeforeKey) + static_cast<int>(kind)));
}

void FindingList::Add(const Finding& finding) {
  ++count_;
  if (shown_.size() < kShown) {
    if (shown_.empty()) shown_.reserve(kShown);
    shown_.push_back(finding);
  }
}

}  // namespace ibconv
