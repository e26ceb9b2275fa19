#include "app/window_opening.h"

#include <new>
#include <utility>

#include "app/message_table.h"
#include "files/convert_file.h"

namespace ibconv {

WindowLaunch LaunchOfWindow(int argc, char** argv, Messages& messages, std::optional<FailedRun> failed_run) {
  // The usage follows where the window was asked for; a failed run's message was said.
  const std::string usage = failed_run ? std::string() : UsageText();
  const int status = failed_run ? 1 : 2;
  return {.argc = argc,
          .argv = argv,
          .failed_run = std::move(failed_run),
          .startup_message = {},
          .say_save_warning = [&messages](const SaveWarning& warning) { messages.Say(warning); },
          .cannot_open =
              [&messages, usage, status](const std::string& reason) {
                messages.Write(MessageLine(TextOf(Text::kCannotOpenWindow, {reason})) + usage);
                return status;
              },
          .words = AppWindowWords()};
}

int OpenWindow(const LaunchPlan& plan, int argc, char** argv, Messages& messages) {
  WindowLaunch launch = LaunchOfWindow(argc, argv, messages, std::nullopt);
  const std::string no_window = WhyNoWindow();
  if (!plan.names.empty()) {
    const Text ignored = plan.first_kind == PathKind::kFolder ? Text::kIsAFolder : Text::kNoSuchFile;
    const std::string said = TextOf(ignored, {NameForTerminal(plan.names[0])});
    // The person at the window should know why it is empty: a mistyped name.
    if (no_window.empty()) {
      launch.startup_message = TextOf(Text::kOpeningTheWindow, {TextOf(ignored, {plan.names[0]})});
    }
    messages.Say(no_window.empty() ? TextOf(Text::kOpeningTheWindow, {said}) : said);
  }
  return no_window.empty() ? ShowWindow(launch) : launch.cannot_open(no_window);
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, OutputStream& out,
                             Messages& messages) {
  const std::string& source = plan.names.front();
  const std::string& target = plan.names.back();
  FindingList findings;
  std::string message;  // why it failed, names as they are, for the window
  FailedRun::Step step = FailedRun::kLoad;
  try {
    StreamSink standard_output(out);
    findings = ConvertNamingStandardStreams(source, target, SystemFileSystem(), standard_output, plan.rule);
  } catch (const ScriptError& error) {
    message = FailureText(error);
    if (error.about_output()) step = FailedRun::kSave;
    messages.Say(error);
  } catch (const std::bad_alloc&) {
    message = TextOf(Text::kOutOfMemory);
    messages.Say(message);
  }
  if (message.empty()) {
    ReportFindings(source, findings, messages);
    // Files dropped on ibconv.exe get a console that goes with the run.
    ShowFindingsWhereNoConsole(findings);
    return 0;
  }
  // A pipe's script cannot be read again; without a display, the failure said is all.
  if (source == kStandardStream || target == kStandardStream || !WhyNoWindow().empty()) return 1;
  return ShowWindow(
      LaunchOfWindow(argc, argv, messages, FailedRun{step, source, message, plan.rule == LineRule::kSql}));
}

const WindowWords& AppWindowWords() {
  static const WindowWords words{
      [](const ScriptError& error) { return FailureText(error); },
      [](const Finding& finding) {
        return TextOf(Text::kWindowFindingAt, {std::to_string(finding.line), FindingText(finding.kind)});
      },
      [](std::size_t count) { return TextOf(Text::kMoreFindings, {std::to_string(count)}); },
      TextOf(Text::kOutOfMemory), TextOf(Text::kUnexpectedError)};
  return words;
}

}  // namespace ibconv
