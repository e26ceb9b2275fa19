#include "files/convert_file.h"

#include <string_view>

#include "conversion/stream_rewrite.h"
#include "conversion/whole_lines.h"
#include "files/script_error.h"

namespace ibconv {
namespace {

// Ends the run at the offset of a NUL byte, which no script holds.
void RefuseNul(const std::string& path, std::size_t nul) {
  if (nul != std::string_view::npos) throw ScriptError(ScriptError::kNotText, path, std::to_string(nul));
}

}  // namespace

void ConvertScript(ScriptFile& script, const std::string& path, ByteSink& out, const ProgressReport& progress) {
  script.Read([&](ByteSource& in, std::size_t size) {
    RefuseNul(path, RewriteStream(in, out, size, progress));
  });
}

void ReendScript(ScriptFile& script, const std::string& path, ByteSink& out) {
  script.Read([&](ByteSource& in, std::size_t size) {
    RefuseNul(path, ReendLines(in, out, size));
  });
}

std::size_t CountScriptLines(ScriptFile& script, const std::string& path) {
  std::size_t lines = 0;
  // Inside the reader: a NUL stops the count short of the end, which the
  // read itself would take for a change.
  script.Read([&](ByteSource& in, std::size_t size) {
    const LineCount count = CountLines(in, size);
    RefuseNul(path, count.nul_offset);
    lines = count.lines;
  });
  return lines;
}

void ConvertFile(const std::string& source, const std::string& target) {
  const bool in_place = source == target;
  if (in_place) CheckConvertibleInPlace(source);
  // Written into the script's own file, the run would read what it writes.
  if (!in_place && OutputIsScript(target, source)) throw ScriptError(ScriptError::kSameFile, source);
  // Another program may write or replace the script while it is converted;
  // then the conversion starts over once. Not into a device or pipe, which
  // already took the first try's output.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<ScriptFile> script = OpenScript(source);
    try {
      BeforeRename check;
      // Closed before the rename: Windows replaces no file that is open.
      if (in_place) check = [&script] {
        script->CheckPathStillNamesIt();
        script.reset();
      };
      WriteFileSafely(target, [&](ByteSink& out) { ConvertScript(*script, source, out); }, check);
      return;
    } catch (const ScriptError& error) {
      if (error.kind() != ScriptError::kChanged || attempt > 0 || WritesDirectly(target)) throw;
    }
  }
}

}  // namespace ibconv
