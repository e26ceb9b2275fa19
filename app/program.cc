#include "app/program.h"

#include <new>

#include "app/command_line.h"
#include "app/message_table.h"
#include "app/messages.h"
#include "app/window_opening.h"
#include "conversion/conversion_diff.h"
#include "conversion/script_error.h"
#include "conversion/shape_scanner.h"
#include "files/convert_file.h"
#include "files/file_system.h"
#include "files/save_warnings.h"

namespace ibconv {
namespace {

// Writes `text` on `out`; as in GNU tools, a write that fails ends the run with status 2.
int Print(const std::string& text, OutputStream& out, Messages& messages) {
  if (out.write(text.data(), text.size()).flush()) return 0;
  messages.Say(TextOf(Text::kWriteFailed));
  return 2;
}

// Converts each script in place, backed up as BackupPathFor says; one that fails
// is said and the next still converted. 1 when any failed, else 0.
int ConvertEach(const LaunchPlan& plan, Messages& messages) {
  int status = 0;
  for (const std::string& script : plan.names) {
    try {
      // No script here is "-": standard streams are never converted in place.
      const std::string backup = BackupPathFor(script, plan.backup_suffix);
      ReportFindings(script, ConvertFile(script, script, SystemFileSystem(), plan.rule, backup), messages);
      continue;
    } catch (const ScriptError& error) {
      // A read or write error names no file: say which script it left unconverted.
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

// Prints what converting `script` ("-": standard input) would change; 0 as diff says none, 1 some, 2 trouble.
int RunDiff(const std::string& script, OutputStream& out, Messages& messages, LineRule rule) {
  FileSystem& files = SystemFileSystem();
  try {
    // A diff appended to its own script would read itself without end.
    const std::string script_path =
        script == kStandardStream ? files.PathOfStandardStream(StandardStream::kInput) : script;
    if (files.OutputOf(files.PathOfStandardStream(StandardStream::kOutput), script_path).is_open_script) {
      throw ScriptError(ScriptError::kSameFile, script);
    }
    StreamSink standard_output(out);
    const std::unique_ptr<ReplacementFile> sink = files.OpenStandardOutput(standard_output);
    ConversionSummary summary;
    FindingList findings;
    const std::unique_ptr<ScriptFile> file = script == kStandardStream ? files.OpenStandardInput() : files.OpenScript(script);
    NamingTheScript(script, [&] {
      file->Read([&](ByteSource& in, std::size_t size) {
        // The scanner goes first, so that the summary counts what it found.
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
  // What saves went on without is said among the run's messages, while the run lasts.
  ReportSaveWarningsTo([&messages](const SaveWarning& warning) { messages.Say(warning); });
  struct Unhook {
    ~Unhook() { ReportSaveWarningsTo({}); }
  } unhook;
  const LaunchPlan plan = PlanLaunch(arguments);
  switch (plan.action) {
    case LaunchPlan::Action::kConvert:
      return ConvertOrCarryOnInWindow(plan, argc, argv, out, messages);
    case LaunchPlan::Action::kConvertEach:
      return ConvertEach(plan, messages);
    case LaunchPlan::Action::kDiff:
      return RunDiff(plan.names[0], out, messages, plan.rule);
    case LaunchPlan::Action::kShowHelp:
      return Print(UsageText(), out, messages);
    case LaunchPlan::Action::kShowVersion:
      return Print("ibconv " IBCONV_VERSION "\nCopyright the ibconv authors\nLicense: MIT\n", out, messages);
    case LaunchPlan::Action::kOpenWindow:
      return OpenWindow(plan, argc, argv, messages);
    case LaunchPlan::Action::kRefuse:
      messages.Write(plan.refusal);
      ShowWhereNoConsole(plan.refusal);  // also to a user who has no console
      return 2;
  }
  return 1;
}

}  // namespace ibconv
