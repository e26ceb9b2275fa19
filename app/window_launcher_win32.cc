// The window's entry points on Windows: the Win32 window (window/form1_win32.h),
// built into ibconv.exe itself.
#include <windows.h>

#include <exception>

#include "app/batch_mode.h"
#include "app/findings_report.h"
#include "app/window_launcher.h"
#include "window/form1_win32.h"

namespace ibconv {
namespace {

// A double click starts ibconv.exe, a console program, with a console of its
// own that no other process uses: the window is then all the user should
// see, and the console goes. Started from cmd or another console program,
// ibconv shares its console and keeps it: the messages stay, and cmd waits
// for the exit status.
void LeaveOwnConsole() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

// Tells the user what became of a first argument that named no script.
void ExplainIgnoredArgument(const LaunchPlan& plan, std::ostream& errors) {
  if (plan.ignored_argument.empty()) return;
  const char* what = plan.ignored_argument_kind == PathKind::kFolder ? "is a folder, not a script" : "no such file";
  errors << "ibconv: " << plan.ignored_argument << ": " << what << '\n';
}

}  // namespace

int OpenWindow(const LaunchPlan& plan, int /*argc*/, char** /*argv*/, std::ostream& errors) {
  try {
    LeaveOwnConsole();
    return RunWindow(std::nullopt);
  } catch (const std::exception& error) {
    ExplainIgnoredArgument(plan, errors);
    errors << "ibconv: cannot open the window: " << error.what() << '\n' << UsageText();
    errors.flush();
    return 2;
  }
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int /*argc*/, char** /*argv*/, std::ostream& errors) {
  FindingList findings;
  const std::optional<FailedRun> failed = TryBatchRun(plan.source, plan.target, &findings);
  if (!failed) {
    ReportFindings(plan.source, findings, errors);
    return 0;
  }
  errors << "ibconv: " << failed->message << '\n';
  errors.flush();
  try {
    LeaveOwnConsole();
    return RunWindow(failed);
  } catch (const std::exception& error) {
    // The failure is reported already; the window that could not carry on
    // from it is worth a word more.
    errors << "ibconv: cannot open the window: " << error.what() << '\n';
    errors.flush();
    return 1;
  }
}

}  // namespace ibconv
