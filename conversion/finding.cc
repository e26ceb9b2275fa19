#include "conversion/finding.h"

namespace ibconv {

void FindingList::Add(const Finding& finding) {
  ++count_;
  if (shown_.size() < kShown) {
    if (shown_.empty()) shown_.reserve(kShown);
    shown_.push_back(finding);
  }
}

}  // namespace ibconv
