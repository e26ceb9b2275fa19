#include "conversion/finding.h"

#include <algorithm>

namespace ibconv {

void FindingList::Add(const Finding& finding) {
  ++count_;
  if (shown_.size() < kept_) {
    // Room for what the command line shows at once; a longer list grows.
    if (shown_.empty()) shown_.reserve(std::min(kept_, kShown));
    shown_.push_back(finding);
  }
}

}  // namespace ibconv
