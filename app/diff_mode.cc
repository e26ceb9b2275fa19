// ibconv --diff SCRIPT: what a conversion would change, with nothing written
// (declared in program.h, with the run that dispatches to it).
#include "app/program.h"

#include <new>

#include "app/messages.h"
#include "app/output_stream.h"
#include "conversion/conversion_diff.h"
#include "conversion/shape_scanner.h"
#include "files/convert_file.h"
#include "files/file_system.h"
#include "conversion/script_error.h"
#include "app/message_table.h"

namespace ibconv {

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

}  // namespace ibconv
