// Windows has no path for a redirected standard input or output: "-" reads
// the standard input handle as a pipe is read, and writes into the standard
// output stream. The script is shared for reading only while open, so no
// redirection can write onto it meanwhile.
#include "app/command_line.h"
#include "app/standard_streams.h"
#include "app/output_stream.h"
#include "files/convert_file.h"
#include "conversion/script_error.h"
#include "conversion/shape_scanner.h"

namespace ibconv {

FindingList ConvertNamingStandardStreams(const std::string& source, const std::string& target, std::ostream& out,
                                         LineRule rule) {
  if (source != kStandardStream && target != kStandardStream) return ConvertFile(source, target, RealFileSystem(), rule);
  std::unique_ptr<ScriptFile> script = source == kStandardStream ? OpenStandardInput(kStandardStream) : OpenScript(source);
  ShapeScanner scanner;
  if (target != kStandardStream) {
    const std::unique_ptr<ReplacementFile> output = OpenReplacement(target);
    ConvertScript(*script, source, *output, {}, &scanner, rule);
    output->Commit();
    return scanner.findings();
  }
  StreamSink sink(out);
  ConvertScript(*script, source, sink, {}, &scanner, rule);
  if (!out.flush()) throw ScriptError(ScriptError::kWriteFailed);
  return scanner.findings();
}

}  // namespace ibconv
