#include "app/window_opening.h"

#include <new>
#include <string>

#include "app/message_table.h"
#include "app/messages.h"
#include "files/convert_file.h"
#include "files/save_warnings.h"

namespace ibconv {
namespace {

// A save's warning from the window, said as the run's own saves say theirs.
void SayWindowSaveWarning(const SaveWarningView* warning) { WarnAboutSave(SaveWarningOf(*warning)); }

// The module's way back to the run that launched it.
int SayCannotOpen(const WindowLaunch* launch, const char* reason) {
  return static_cast<const WindowOpening*>(launch)->CannotOpen(reason);
}

// The failure `view` stands for.
ScriptError ScriptErrorOf(const FailureView& view) {
  const auto kind = static_cast<ScriptError::Kind>(view.kind);
  const auto reason = static_cast<ScriptError::Reason>(view.reason);
  if (kind == ScriptError::kNotText) {
    ScriptError error = ScriptError::NulByte(view.offset);
    error.NameIfUnnamed(view.path);
    return error;
  }
  if (reason == ScriptError::Reason::kBackupOf && view.cause != nullptr) {
    return ScriptError::BackupFailed(view.path, view.reason_name, ScriptErrorOf(*view.cause));
  }
  return ScriptError(kind, view.path, reason, view.system_reason, view.reason_name);
}

// Each keeps its text until its next call, as WindowWords asks.
const char* FailureWords(const FailureView* failure) {
  static std::string text;
  return (text = FailureText(ScriptErrorOf(*failure))).c_str();
}

const char* FindingRowWords(unsigned long long line, int kind) {
  static std::string text;
  return (text = TextOf(Text::kWindowFindingAt, {std::to_string(line), FindingText(static_cast<FindingKind>(kind))}))
      .c_str();
}

const char* MoreFindingsWords(unsigned long long count) {
  static std::string text;
  return (text = TextOf(Text::kMoreFindings, {std::to_string(count)})).c_str();
}

}  // namespace

WindowOpening::WindowOpening(int argc, char** argv, Messages& messages, const FailedRun* failed_run)
    : messages(messages), after_reason(1, '\n'), status_if_not_opened(failed_run != nullptr ? 1 : 2) {
  // The usage follows where the window was asked for; a failed run's message was said.
  if (failed_run == nullptr) after_reason += UsageText();  // (not "\n" + UsageText(): GCC 12 warns of a false overlap)
  this->argc = argc;
  this->argv = argv;
  this->failed_run = failed_run;
  say_save_warning = &SayWindowSaveWarning;
  cannot_open = &SayCannotOpen;
  words = &AppWindowWords();
}

int WindowOpening::CannotOpen(const std::string& reason) const {
  messages.Write(MessageStart(TextOf(Text::kCannotOpenWindow)) + reason + after_reason);
  return status_if_not_opened;
}

int OpenWindow(const LaunchPlan& plan, int argc, char** argv, Messages& messages) {
  WindowOpening opening(argc, argv, messages, nullptr);
  const std::string no_window = WhyNoWindow();
  std::string startup_message;
  if (!plan.ignored_argument.empty()) {
    const Text ignored = plan.ignored_argument_kind == PathKind::kFolder ? Text::kIsAFolder : Text::kNoSuchFile;
    const std::string said = TextOf(ignored, {NameForTerminal(plan.ignored_argument)});
    // The person at the window should know why it is empty: a mistyped name.
    if (no_window.empty()) {
      startup_message = TextOf(Text::kOpeningTheWindow, {TextOf(ignored, {plan.ignored_argument})});
      opening.startup_message = startup_message.c_str();
    }
    messages.Say(no_window.empty() ? TextOf(Text::kOpeningTheWindow, {said}) : said);
  }
  if (!no_window.empty()) return opening.CannotOpen(no_window);
  return ShowWindow(opening);
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, OutputStream& out,
                             Messages& messages) {
  FindingList findings;
  std::string message;  // why it failed, names as they are, for the window
  FailedRun::Step step = FailedRun::kLoad;
  try {
    StreamSink standard_output(out);
    findings = ConvertNamingStandardStreams(plan.source, plan.target, SystemFileSystem(), standard_output, plan.rule);
  } catch (const ScriptError& error) {
    message = FailureText(error);
    if (error.about_output()) step = FailedRun::kSave;
    messages.Say(error);
  } catch (const std::bad_alloc&) {
    message = TextOf(Text::kOutOfMemory);
    messages.Say(message);
  }
  if (message.empty()) {
    ReportFindings(plan.source, findings, messages);
    // Files dropped on ibconv.exe get a console that goes with the run: the
    // lines to check by hand are shown as the window shows them.
    ShowFindingsWhereNoConsole(findings);
    return 0;
  }
  // A pipe's run has no window to carry on in, and its script cannot be read
  // again. Without a display, the failure said is all there is to say.
  if (plan.source == kStandardStream || plan.target == kStandardStream || !WhyNoWindow().empty()) return 1;
  const FailedRun failed{step, plan.source.c_str(), message.c_str(), plan.rule == LineRule::kSql ? 1 : 0};
  WindowOpening opening(argc, argv, messages, &failed);
  return ShowWindow(opening);
}

const WindowWords& AppWindowWords() {
  static const std::string out_of_memory = TextOf(Text::kOutOfMemory);
  static const std::string unexpected_error = TextOf(Text::kUnexpectedError);
  static const WindowWords words{&FailureWords, &FindingRowWords, &MoreFindingsWords, out_of_memory.c_str(),
                                 unexpected_error.c_str()};
  return words;
}

SaveWarning SaveWarningOf(const SaveWarningView& view) {
  return {static_cast<SaveWarning::Kind>(view.kind), view.path, view.attribute, view.system_reason};
}

}  // namespace ibconv
