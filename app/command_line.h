// What a run of ibconv is asked to do, decided from its arguments.
#ifndef IBCONV_APP_COMMAND_LINE_H_
#define IBCONV_APP_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "conversion/line_walk.h"
#include "files/file_system.h"

namespace ibconv {

struct LaunchPlan {
  enum class Action { kConvert, kConvertEach, kDiff, kShowHelp, kShowVersion, kOpenWindow, kRefuse };
  Action action = Action::kOpenWindow;
  // The names given, "-" a standard stream. kConvert: the script, then where
  // its conversion goes, when that is not the script itself; kDiff: the
  // script; kConvertEach: the scripts, in order; kOpenWindow: the first named
  // no script (`first_kind` says what it names), or none was given.
  std::vector<std::string> names;
  PathKind first_kind = PathKind::kMissing;
  std::string backup_suffix;  // kConvertEach: -iSUFFIX's (BackupPathFor); empty, no backup
  LineRule rule = LineRule::kForeignKeys;  // kSql with --sql
  std::string refusal;  // kRefuse: what it says, names shown by NameForTerminal
};

/// Decides from the arguments (program name excluded). An argument that
/// starts with '-' is an option, wherever it stands, until "--"; "-" alone is
/// a name. One name converts it in place and two the first into the second,
/// when the first is an existing file (or "-"); else the window opens. As in
/// sed, -i.orig keeps each original ("-i .orig" is -i and a name).
LaunchPlan PlanLaunch(const std::vector<std::string>& arguments, FileSystem& files = SystemFileSystem());

/// Where `script`'s original is kept for `suffix`, as GNU sed names it: its
/// name and the suffix, or, in its folder, the suffix with each '*' its base
/// name. Empty where none is kept.
std::string BackupPathFor(const std::string& script, const std::string& suffix);

/// What --help prints; what follows a refusal: the usage in a line, and where the rest is.
std::string UsageText();
std::string ShortUsageText();

}  // namespace ibconv

#endif  // IBCONV_APP_COMMAND_LINE_H_
