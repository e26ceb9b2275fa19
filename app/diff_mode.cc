#include "app/diff_mode.h"

#include <new>

#include "app/command_line.h"
#include "app/findings_report.h"
#include "app/quoting.h"
#include "app/standard_streams.h"
#include "app/stream_sink.h"
#include "conversion/conversion_diff.h"
#include "conversion/shape_scanner.h"
#include "files/convert_file.h"
#include "files/files.h"
#include "conversion/script_error.h"
#include "app/message_table.h"

namespace ibconv {

int RunDiff(const std::string& script, OutputStream& out, Messages& messages, LineRule rule) {
  try {
    // A diff appended to its own script would read itself without end.
    if (OutputIsScript("/dev/stdout", script == kStandardStream ? "/dev/stdin" : script)) {
      throw ScriptError(ScriptError::kSameFile, script);
    }
    StreamSink sink(out);
    ConversionSummary summary;
    FindingList findings;
    const std::unique_ptr<ScriptFile> file = script == kStandardStream ? OpenStandardInput(kStandardStream) : OpenScript(script);
    NamingTheScript(script, [&] {
      file->Read([&](ByteSource& in, std::size_t size) {
        // The headers name the script as diff would; a message, as it is. The
        // scanner finishes first, so the summary counts what it found.
        ShapeScanner scanner;
        ConversionDiff diff(NameForDiffHeader(script), sink, &scanner.findings());
        WalkLines(in, size, {&scanner, &diff}, kStreamBlockSize, rule);
        summary = diff.summary();
        findings = scanner.findings();
      });
    });
    if (!out.flush()) throw ScriptError(ScriptError::kWriteFailed);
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
