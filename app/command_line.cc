#include "app/command_line.h"

namespace ibconv {

LaunchPlan PlanLaunch(const std::vector<std::string>& arguments,
                      const std::function<PathKind(const std::string&)>& kind_of) {
  LaunchPlan plan;
  if (arguments.empty()) return plan;
  const std::string& first = arguments[0];
  const PathKind kind = kind_of(first);
  if (kind == PathKind::kFile) {
    plan.action = LaunchPlan::Action::kConvert;
    plan.source = first;
    plan.target = arguments.size() >= 2 ? arguments[1] : first;
    return plan;
  }
  if (first == "--diff") {
    plan.action = LaunchPlan::Action::kDiff;
    if (arguments.size() >= 2) plan.source = arguments[1];
  } else if (first == "--help") {
    plan.action = LaunchPlan::Action::kShowHelp;
  } else if (first == "--version") {
    plan.action = LaunchPlan::Action::kShowVersion;
  } else {
    plan.ignored_argument = first;
    plan.ignored_argument_kind = kind;
  }
  return plan;
}

std::string UsageText() {
  return "usage: ibconv SCRIPT [OUTPUT]\n"
         "       ibconv --diff SCRIPT\n"
         "       ibconv            (opens the window)\n"
         "Converts an IB 4 database-definition script for IB 5.11: foreign-key\n"
         "clauses become 'Add Constraint NAME Foreign Key (...)', and 'restrict'\n"
         "on the line after one becomes 'No Action'. Every line of the output\n"
         "ends in CR LF. With no OUTPUT the script is replaced by its conversion.\n"
         "Lines already in the IB 5.11 form are kept as they are.\n"
         "Exit status: 0 converted, 1 failed, 2 nothing to convert.\n"
         "--diff writes nothing: it prints a unified diff of the lines the\n"
         "conversion would change and a summary line (line ends are only\n"
         "counted); exit status 0 nothing would change, 1 something would,\n"
         "2 trouble.\n";
}

}  // namespace ibconv
