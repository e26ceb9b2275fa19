#include "app/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ibconv {
namespace {

// stat() of a path too long for the system to take whole, one folder at a
// time, so that a script there is told apart from a missing one.
bool StatByParts(const std::string& path, struct stat* st) {
  int folder = ::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t at = 0;
  while (folder >= 0) {
    at = path.find_first_not_of('/', at);
    if (at == std::string::npos) break;
    const std::size_t end = path.find('/', at);
    const std::string part = path.substr(at, end - at);
    if (end == std::string::npos || path.find_first_not_of('/', end) == std::string::npos) {
      const bool found = ::fstatat(folder, part.c_str(), st, 0) == 0;
      ::close(folder);
      return found;
    }
    const int inner = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = inner;
    at = end;
  }
  if (folder >= 0) ::close(folder);
  return false;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && !(errno == ENAMETOOLONG && StatByParts(path, &st))) {
    return PathKind::kMissing;
  }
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
