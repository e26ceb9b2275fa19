#include "app/window_launcher.h"

#include <iostream>

namespace ibconv {
namespace {

// Tells the user what became of a first argument that named no script.
void ExplainIgnoredArgument(const LaunchPlan& plan) {
  if (plan.ignored_argument.empty()) return;
  const char* what = plan.ignored_argument_kind == PathKind::kFolder
                         ? "is a folder, not a script"
                         : "no such file";
  std::cerr << "ibconv: " << plan.ignored_argument << ": " << what << '\n';
}

}  // namespace

int OpenWindow(const LaunchPlan& plan, int /*argc*/, char** /*argv*/) {
  ExplainIgnoredArgument(plan);
  std::cerr << "ibconv: this build has no window; name a script to convert\n"
            << UsageText();
  return 2;
}

}  // namespace ibconv
