#include "app/program.h"

#include "app/command_line.h"
#include "app/messages.h"
#include "app/window_opening.h"
#include "files/save_warnings.h"
#include "app/message_table.h"

namespace ibconv {
namespace {

// Writes `text` on `out` and makes sure it got there, as GNU tools check
// their standard output at its close: a full disk or a closed descriptor
// ends the run with status 2.
int Print(const std::string& text, OutputStream& out, Messages& messages) {
  if (out.write(text.data(), text.size()).flush()) return 0;
  messages.Say(TextOf(Text::kWriteFailed));
  return 2;
}

// Says why `plan` is refused (also in an error box to a user who has no
// console) and returns the status for it.
int Refuse(const LaunchPlan& plan, Messages& messages) {
  const std::string text = RefusalText(plan, NameForTerminal);
  messages.Write(text);
  ShowWhereNoConsole(text);
  return 2;
}

// Says what saves went on without among the run's messages, while the run lasts.
class SaveWarningsSaid {
 public:
  explicit SaveWarningsSaid(Messages& messages) {
    ReportSaveWarningsTo([&messages](const SaveWarning& warning) { messages.Say(warning); });
  }
  ~SaveWarningsSaid() { ReportSaveWarningsTo({}); }
  SaveWarningsSaid(const SaveWarningsSaid&) = delete;
  SaveWarningsSaid& operator=(const SaveWarningsSaid&) = delete;
};

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, int argc, char** argv, OutputStream& out,
               OutputStream& errors) {
  Messages messages(errors);
  const SaveWarningsSaid warnings(messages);
  const LaunchPlan plan = PlanLaunch(arguments);
  switch (plan.action) {
    case LaunchPlan::Action::kConvert:
      return ConvertOrCarryOnInWindow(plan, argc, argv, out, messages);
    case LaunchPlan::Action::kConvertEach:
      return ConvertEach(plan.scripts, messages, plan.rule, plan.backup_suffix);
    case LaunchPlan::Action::kDiff:
      return RunDiff(plan.source, out, messages, plan.rule);
    case LaunchPlan::Action::kShowHelp:
      return Print(UsageText(), out, messages);
    case LaunchPlan::Action::kShowVersion:
      return Print("ibconv " IBCONV_VERSION "\nCopyright the ibconv authors\nLicense: MIT\n", out, messages);
    case LaunchPlan::Action::kOpenWindow:
      return OpenWindow(plan, argc, argv, messages);
    case LaunchPlan::Action::kRefuse:
      return Refuse(plan, messages);
  }
  return 1;
}

}  // namespace ibconv
