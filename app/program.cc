#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/message_table.h"
#include "app/messages.h"
#include "app/output_stream.h"
#include "app/window_opening.h"
#include "conversion/conversion_diff.h"
#include "conversion/script_error.h"
#include "conversion/shape_scanner.h"
#include "files/convert_file.h"
#include "files/file_system.h"
#include "files/save_warnings.h"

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

// Converts each of `scripts` in place, one after another; a script that
// fails is said on `messages`, a line naming it and why, and the next is
// still converted; the lines of each that need a look are said after it.
// With a `backup_suffix`, each original is kept where BackupPathFor says;
// a script whose original cannot be kept is not converted. Returns the exit
// status: 1 when any failed, else 0.
int ConvertEach(const std::vector<std::string>& scripts, Messages& messages, LineRule rule,
                const std::string& backup_suffix) {
  FileSystem& files = SystemFileSystem();
  int status = 0;
  for (const std::string& script : scripts) {
    const std::string backup = BackupPathFor(script, backup_suffix);
    try {
      // No script here is "-": standard streams are never converted in place.
      ReportFindings(script, ConvertFile(script, script, files, rule, backup), messages);
      continue;
    } catch (const ScriptError& error) {
      // A failure in the middle of reading or writing names no file; in a
      // long list the user is to know which script is left unconverted.
      const bool named = error.kind() != ScriptError::kReadFailed && error.kind() != ScriptError::kWriteFailed;
      const std::string said = FailureText(error, NameForTerminal);
      messages.Say(named ? said : TextOf(Text::kFailureOf, {NameForTerminal(script), said}));
    } catch (const std::bad_alloc&) {
      messages.Say(TextOf(Text::kFailureOf, {NameForTerminal(script), TextOf(Text::kOutOfMemory)}));
    }
    status = 1;
  }
  return status;
}

// Prints on `out` what converting `script` ("-" for standard input) by
// `rule` would change (see ConversionDiff; the headers name it as GNU diff would)
// and returns diff's exit status: 0 when the conversion would write the
// script's own bytes, 1 when it would change them, 2 on trouble, said on
// `messages`.
int RunDiff(const std::string& script, OutputStream& out, Messages& messages, LineRule rule) {
  FileSystem& files = SystemFileSystem();
  try {
    // A diff appended to its own script would read itself without end.
    const std::string script_path =
        script == kStandardStream ? files.PathOfStandardStream(StandardStream::kInput) : script;
    if (files.OutputIsScript(files.PathOfStandardStream(StandardStream::kOutput), script_path)) {
      throw ScriptError(ScriptError::kSameFile, script);
    }
    StreamSink standard_output(out);
    const std::unique_ptr<ReplacementFile> sink = files.OpenStandardOutput(standard_output);
    ConversionSummary summary;
    FindingList findings;
    const std::unique_ptr<ScriptFile> file = script == kStandardStream ? files.OpenStandardInput(kStandardStream) : files.OpenScript(script);
    NamingTheScript(script, [&] {
      file->Read([&](ByteSource& in, std::size_t size) {
        // The headers name the script as diff would; a message, as it is. The
        // scanner finishes first, so the summary counts what it found.
        ShapeScanner scanner;
        ConversionDiff diff(NameForDiffHeader(script), *sink, &scanner.findings());
        WalkLines(in, size, {&scanner, &diff}, kStreamBlockSize, rule);
        summary = diff.summary();
        findings = scanner.findings();
      });
    });
    sink->Commit();
    ReportFindings(script, findings, messages);
    return summary.ChangesAnything() ? 1 : 0;
  } catch (const ScriptError& error) {
    messages.Say(error);
  } catch (const std::bad_alloc&) {
    messages.Say(TextOf(Text::kOutOfMemory));
  }
  return 2;
}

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
