#include "app/window_launcher.h"

#include <optional>

#include "app/batch_mode.h"
#include "app/findings_report.h"
#include "app/window_host.h"
#include "app/message_table.h"
#include "app/window_words.h"
#include "files/save_warnings.h"

namespace ibconv {
namespace {

// What goes before the reason no window could open.
const char* CannotOpenPrefix() {
  static const std::string prefix = MessageStart(TextOf(Text::kCannotOpenWindow));
  return prefix.c_str();
}

// A save's warning from the window, said as the run's own saves say theirs.
void SayWindowSaveWarning(const SaveWarningView* warning) { WarnAboutSave(SaveWarningOf(*warning)); }

// A launch of the window for this run's arguments.
WindowLaunch LaunchFor(int argc, char** argv, const char* after_reason, int status_if_not_opened) {
  WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  launch.cannot_open_before = CannotOpenPrefix();
  launch.cannot_open_after = after_reason;
  launch.cannot_open_status = status_if_not_opened;
  launch.say_save_warning = &SayWindowSaveWarning;
  launch.words = &AppWindowWords();
  return launch;
}

}  // namespace

int CannotOpenWindow(const WindowLaunch& launch, const std::string& reason, OutputStream& errors) {
  const std::string text = launch.cannot_open_before + reason + launch.cannot_open_after;
  errors.write(text.data(), text.size()).flush();
  return launch.cannot_open_status;
}

int OpenWindow(const LaunchPlan& plan, int argc, char** argv, Messages& messages) {
  std::string usage = "\n";
  usage += UsageText();
  WindowLaunch launch = LaunchFor(argc, argv, usage.c_str(), 2);
  const std::string no_window = WhyNoWindow();
  std::string startup_message;
  if (!plan.ignored_argument.empty()) {
    const Text ignored = plan.ignored_argument_kind == PathKind::kFolder ? Text::kIsAFolder : Text::kNoSuchFile;
    const std::string said = TextOf(ignored, {messages.Name(plan.ignored_argument)});
    // The person at the window should know why it is empty: a mistyped name.
    if (no_window.empty()) {
      startup_message = TextOf(Text::kOpeningTheWindow, {TextOf(ignored, {plan.ignored_argument})});
      launch.startup_message = startup_message.c_str();
    }
    messages.Say(no_window.empty() ? TextOf(Text::kOpeningTheWindow, {said}) : said);
  }
  if (!no_window.empty()) return CannotOpenWindow(launch, no_window, messages.stream());
  return ShowWindow(launch, messages.stream());
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, OutputStream& out,
                             Messages& messages) {
  std::string message;
  std::string said;
  FindingList findings;
  const std::optional<FailedRun::Step> step =
      TryBatchRun(plan.source, plan.target, out, message, said, &findings, plan.rule);
  if (!step) {
    ReportFindings(plan.source, findings, messages);
    // Files dropped on ibconv.exe get a console that goes with the run: the
    // lines to check by hand are shown as the window shows them.
    ShowFindingsWhereNoConsole(findings);
    return 0;
  }
  messages.Say(said);
  // A pipe's run has no window to carry on in, and its script cannot be read
  // again. Without a display, the failure said is all there is to say.
  if (plan.source == kStandardStream || plan.target == kStandardStream || !WhyNoWindow().empty()) return 1;
  const FailedRun failed{*step, plan.source.c_str(), plan.target.c_str(), message.c_str(),
                         plan.rule == LineRule::kSql ? 1 : 0};
  WindowLaunch launch = LaunchFor(argc, argv, "\n", 1);
  launch.failed_run = &failed;
  return ShowWindow(launch, messages.stream());
}

}  // namespace ibconv
