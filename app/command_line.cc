#include "app/command_line.h"

#include <sys/stat.h>

namespace ibconv {

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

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
  if (first == "--help") {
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
         "       ibconv            (opens the window)\n"
         "Converts an IB 4 database-definition script for IB 5.11: foreign-key\n"
         "clauses become 'Add Constraint NAME Foreign Key (...)', and 'restrict'\n"
         "on the line after one becomes 'No Action'. Every line of the output\n"
         "ends in CR LF. With no OUTPUT the script is replaced by its conversion.\n"
         "Exit status: 0 converted, 1 failed, 2 nothing to convert.\n";
}

}  // namespace ibconv
