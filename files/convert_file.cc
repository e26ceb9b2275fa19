#include "files/convert_file.h"

#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"

namespace ibconv {

void ConvertScript(ScriptFile& script, const std::string& path, ByteSink& out, const ProgressReport& progress,
                   LineVisitor* beside, LineRule rule) {
  NamingTheScript(path, [&] {
    script.Read([&](ByteSource& in, std::size_t size) {
      ConvertedOutput output(out, size, progress);
      if (beside == nullptr) return WalkLines(in, size, {&output}, kStreamBlockSize, rule);
      WalkLines(in, size, {&output, beside}, kStreamBlockSize, rule);
    });
  });
}

std::size_t CountScriptLines(ScriptFile& script, const std::string& path) {
  std::size_t lines = 0;
  NamingTheScript(path, [&] { script.Read([&](ByteSource& in, std::size_t size) { lines = CountLines(in, size); }); });
  return lines;
}

FindingList ConvertFile(const std::string& source, const std::string& target, FileSystem& files, LineRule rule,
                        const std::string& backup) {
  const OutputOfScript output = files.OutputOf(target, source);
  if (output.not_in_place) throw *output.not_in_place;
  // Written into the script's own file, the run would read what it writes.
  if (output.is_open_script) throw ScriptError(ScriptError::kSameFile, source);
  // Not again into a device or pipe, which took the first try's output.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<ScriptFile> script = files.OpenScript(source, ScriptReads::kOnce);
    std::unique_ptr<ReplacementFile> out =
        files.OpenReplacement(target, output.in_place ? Replacing::kScript : Replacing::kOutput);
    ShapeScanner scanner;  // of this reading alone
    try {
      ConvertScript(*script, source, *out, {}, &scanner, rule);
      out->Close();
      if (output.in_place) {
        script->CheckPathStillNamesIt();
        script.reset();  // closed before the rename: Windows replaces no file that is open
      }
      out->Commit(backup);
      return scanner.findings();
    } catch (const ScriptError& error) {
      if (error.kind() != ScriptError::kChanged || attempt > 0 || out->WritesDirectly()) throw;
    }
  }
}

// Windows has no path for "-", but shares an open script for reading only: no redirection writes onto it meanwhile.
FindingList ConvertNamingStandardStreams(const std::string& source, const std::string& target, FileSystem& files,
                                         StandardOutputStream& out, LineRule rule) {
  const bool from_input = source == kStandardStream;
  const bool to_output = target == kStandardStream;
  const std::string input_path = from_input ? files.PathOfStandardStream(StandardStream::kInput) : source;
  const std::string output_path = to_output ? files.PathOfStandardStream(StandardStream::kOutput) : target;
  if (!(from_input && input_path.empty()) && !(to_output && output_path.empty())) {
    return ConvertFile(input_path, output_path, files, rule);
  }
  const std::unique_ptr<ScriptFile> script = from_input ? files.OpenStandardInput() : files.OpenScript(source);
  const std::unique_ptr<ReplacementFile> output =
      to_output ? files.OpenStandardOutput(out) : files.OpenReplacement(target);
  ShapeScanner scanner;
  ConvertScript(*script, source, *output, {}, &scanner, rule);
  output->Commit();
  return scanner.findings();
}

}  // namespace ibconv
