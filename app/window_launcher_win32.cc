// The window's entry points on Windows, where the window is not built yet:
// with nothing to convert, ibconv says so and shows its usage, as it does on
// Linux without a display; a failed conversion ends with its message.
#include "app/batch_mode.h"
#include "app/window_launcher.h"

namespace ibconv {

int OpenWindow(const LaunchPlan& plan, int /*argc*/, char** /*argv*/, std::ostream& errors) {
  if (!plan.ignored_argument.empty()) {
    errors << "ibconv: " << plan.ignored_argument << ": "
           << (plan.ignored_argument_kind == PathKind::kFolder ? "is a folder, not a script" : "no such file")
           << '\n';
  }
  errors << "ibconv: cannot open the window: this build of ibconv has no window\n" << UsageText();
  errors.flush();
  return 2;
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int /*argc*/, char** /*argv*/, std::ostream& errors) {
  const std::optional<FailedRun> failed = TryBatchRun(plan.source, plan.target);
  if (!failed) return 0;
  errors << "ibconv: " << failed->message << '\n';
  errors.flush();
  return 1;
}

}  // namespace ibconv
