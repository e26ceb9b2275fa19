// Converting an open script into a sink: where a file meets the conversion.
#ifndef IBCONV_FILES_CONVERT_FILE_H_
#define IBCONV_FILES_CONVERT_FILE_H_

#include <cstddef>
#include <string>

#include "conversion/byte_stream.h"
#include "conversion/finding.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"
#include "conversion/script_error.h"
#include "files/file_system.h"

namespace ibconv {

/// Runs `read`, giving `path` to a failure about the script that the conversion reported with no name (a NUL).
template <typename Read>
void NamingTheScript(const std::string& path, Read&& read) {
  try {
    read();
  } catch (ScriptError& error) {
    if (!error.about_output()) error.NameIfUnnamed(path);
    throw;
  }
}

/// Writes the conversion of `script` (opened as `path`) by `rule` into `out`, calling `progress` with the index of
/// each foreign-key line and showing every line to `beside`, when given, in the same pass. Throws what reading
/// throws, and at a NUL byte ScriptError kNotText about `path`.
void ConvertScript(ScriptFile& script, const std::string& path, ByteSink& out,
                   const ProgressReport& progress = {}, LineVisitor* beside = nullptr,
                   LineRule rule = LineRule::kForeignKeys);

/// The number of lines of `script` (opened as `path`); throws as ConvertScript.
std::size_t CountScriptLines(ScriptFile& script, const std::string& path);

/// Converts the script at `source` into `target` through `files`, in place only if its path still names the file
/// that was read; a script changed meanwhile is read again, once. Returns the lines that need a look; throws
/// ScriptError. With a `backup` path, the replaced file is kept there first (ReplacementFile::Commit).
FindingList ConvertFile(const std::string& source, const std::string& target, FileSystem& files,
                        LineRule rule = LineRule::kForeignKeys, const std::string& backup = {});

/// ConvertFile where "-" names standard input, or as `target` standard output (through `out` where it has no path).
FindingList ConvertNamingStandardStreams(const std::string& source, const std::string& target, FileSystem& files,
                                         StandardOutputStream& out, LineRule rule = LineRule::kForeignKeys);

}  // namespace ibconv

#endif  // IBCONV_FILES_CONVERT_FILE_H_
