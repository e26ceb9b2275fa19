#include "app/program.h"

#include "app/command_line.h"
#include "app/diff_mode.h"
#include "app/window_launcher.h"
#include "files/save_warnings.h"

namespace ibconv {

int RunProgram(const std::vector<std::string>& arguments, int argc, char** argv, std::ostream& out,
               std::ostream& errors) {
  ReportSaveWarningsTo([&errors](const std::string& warning) { errors << "ibconv: " << warning << '\n'; });
  const LaunchPlan plan = PlanLaunch(arguments);
  switch (plan.action) {
    case LaunchPlan::Action::kConvert:
      return ConvertOrCarryOnInWindow(plan, argc, argv, errors);
    case LaunchPlan::Action::kDiff:
      return RunDiff(plan.source, out, errors);
    case LaunchPlan::Action::kShowHelp:
      out << UsageText() << std::flush;
      return 0;
    case LaunchPlan::Action::kShowVersion:
      out << "ibconv " IBCONV_VERSION "\n" << std::flush;
      return 0;
    case LaunchPlan::Action::kOpenWindow:
      return OpenWindow(plan, argc, argv, errors);
  }
  return 1;
}

}  // namespace ibconv
