// ibconv: converts IB 4 database-definition scripts for IB 5.11.
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/diff_mode.h"
#include "app/window_launcher.h"

int main(int argc, char** argv) {
  using ibconv::LaunchPlan;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const LaunchPlan plan = ibconv::PlanLaunch(arguments);
  switch (plan.action) {
    case LaunchPlan::Action::kConvert:
      return ibconv::ConvertOrCarryOnInWindow(plan, argc, argv, std::cerr);
    case LaunchPlan::Action::kDiff:
      return ibconv::RunDiff(plan.source, std::cout, std::cerr);
    case LaunchPlan::Action::kShowHelp:
      std::cout << ibconv::UsageText();
      return 0;
    case LaunchPlan::Action::kShowVersion:
      std::cout << "ibconv " IBCONV_VERSION "\n";
      return 0;
    case LaunchPlan::Action::kOpenWindow:
      return ibconv::OpenWindow(plan, argc, argv, std::cerr);
  }
  return 1;
}
