#include "conversion/finding.h"

#include <algorithm>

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
  if (shown_.size() < kept_) {
    // Room for what the command line shows at once; a longer list grows.
    if (shown_.empty()) shown_.reserve(std::min(kept_, kShown));
    shown_.push_back(finding);
  }
}

}  // namespace ibconv
