// What a run of ibconv is asked to do, decided from its arguments.
#ifndef IBCONV_APP_COMMAND_LINE_H_
#define IBCONV_APP_COMMAND_LINE_H_

#include <functional>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "conversion/line_walk.h"
#include "files/file_system.h"

namespace ibconv {

/// The decision for one run.
struct LaunchPlan {
  enum class Action { kConvert, kConvertEach, kDiff, kShowHelp, kShowVersion, kOpenWindow, kRefuse };
  Action action = Action::kOpenWindow;
  std::string source;  // kConvert, kDiff: the script to convert (or "-")
  std::string target;  // kConvert: where the conversion goes (the source itself by default, or "-")
  std::vector<std::string> scripts;  // kConvertEach: the scripts to convert in place, in order
  // kConvertEach: what -iSUFFIX or --in-place=SUFFIX names each script's
  // backup by (see BackupPathFor); empty, none is kept.
  std::string backup_suffix;
  // kConvert, kConvertEach, kDiff: the line rule alone, or (--sql) with the
  // SQL mended where the rule leaves what IB 5.11 rejects.
  LineRule rule = LineRule::kForeignKeys;
  // kOpenWindow: the first argument, when one was given but named no script,
  // and what it names instead.
  std::string ignored_argument;
  PathKind ignored_argument_kind = PathKind::kMissing;
  // kRefuse: why (one of the command line's refusals in Text), and the
  // arguments that tell it (the option, or the names).
  Text refusal = Text::kUnknownOption;
  std::vector<std::string> refused;
};

/// Decides from the arguments (program name excluded). An argument that
/// starts with '-' is an option, wherever it stands, until "--" ends them;
/// "-" alone is a name. One name converts it in place and two convert the
/// first into the second, when the first names an existing file (or is "-");
/// else the window opens. -i converts each name in place; --diff shows what
/// converting its one name would change; --sql, with any of these, mends the
/// SQL where the line rule is wrong. As in sed, a suffix glued to -i
/// (-i.orig) or after --in-place= keeps each script's original; "-i .orig"
/// is -i and a name. Anything else is refused.
LaunchPlan PlanLaunch(const std::vector<std::string>& arguments, FileSystem& files = SystemFileSystem());

/// Where `script`'s original is kept for `suffix`, as GNU sed names it: the
/// suffix after the script's name, or, where it holds '*', the suffix with
/// each '*' standing for the script's base name; either in the script's own
/// folder (a '/' in the suffix names a folder under it). Empty where no
/// backup is kept: no suffix, or one that names the script itself ("*").
std::string BackupPathFor(const std::string& script, const std::string& suffix);

/// What a refused `plan` says, each line starting "ibconv: ", then the short
/// usage where it helps; names are shown with `shown` (see messages.h).
std::string RefusalText(const LaunchPlan& plan, const std::function<std::string(const std::string&)>& shown);

/// The usage text, ending in a newline: what --help prints.
std::string UsageText();

/// What follows a refusal: the usage in one line, and where the rest is.
std::string ShortUsageText();

}  // namespace ibconv

#endif  // IBCONV_APP_COMMAND_LINE_H_
