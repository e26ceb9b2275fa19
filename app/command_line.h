// What a run of ibconv is asked to do, decided from its arguments.
#ifndef IBCONV_APP_COMMAND_LINE_H_
#define IBCONV_APP_COMMAND_LINE_H_

#include <functional>
#include <string>
#include <vector>

#include "files/files.h"

namespace ibconv {

/// The decision for one run.
struct LaunchPlan {
  enum class Action { kConvert, kDiff, kShowHelp, kShowVersion, kOpenWindow };
  Action action = Action::kOpenWindow;
  std::string source;  // kConvert, kDiff: the script to convert (kDiff: empty when none was given)
  std::string target;  // kConvert: where the conversion goes (the source itself by default)
  // kOpenWindow: the first argument, when one was given but named no script,
  // and what it names instead.
  std::string ignored_argument;
  PathKind ignored_argument_kind = PathKind::kMissing;
};

/// Decides from the arguments (program name excluded): a first argument naming
/// an existing file converts it, into the second argument when there is one;
/// --diff SCRIPT shows what converting SCRIPT would change, and --help and
/// --version ask for those texts, unless a file of that name exists;
/// anything else opens the window. Arguments past the second are ignored.
LaunchPlan PlanLaunch(const std::vector<std::string>& arguments,
                      const std::function<PathKind(const std::string&)>& kind_of = KindOfPath);

/// The usage text, ending in a newline.
std::string UsageText();

}  // namespace ibconv

#endif  // IBCONV_APP_COMMAND_LINE_H_
