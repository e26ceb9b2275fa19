/*
 * Builds each error from a fixed message and the Kind that callers act on. The functions only
 * return the error, and throwing it is left to the caller. The Kind also settles about_output(),
 * so choosing another one changes which side gets the blame.
 */
#include "files/script_error.h"

namespace ibconv {

using Kind = ScriptError::Kind;

ScriptError CannotOpenFileError(const std::string& path) {
  return ScriptError(Kind::kCannotOpen, "Cannot open file " + path);
}

ScriptError CannotOpenFileError(const std::string& path, const std::string& reason) {
  return ScriptError(Kind::kCannotOpen, "Cannot open file " + path + " (" + reason + ")");
}

ScriptError CannotCreateFileError(const std::string& path) {
  return ScriptError(Kind::kCannotCreate, "Cannot create file " + path);
}

// For "aux.sql" and "a reserved device name on Windows" this gives "Cannot create file aux.sql (a
// reserved device name on Windows)".
ScriptError CannotCreateFileError(const std::string& path, const std::string& reason) {
  return ScriptError(Kind::kCannotCreate, "Cannot create file " + path + " (" + reason + ")");
}

// This kind counts against the script, not the output, although both are the same path.
ScriptError CannotConvertInPlaceError(const std::string& path, const std::string& reason) {
  return ScriptError(Kind::kNotInPlace, "Cannot convert " + path + " in place: " + reason);
}

ScriptError StreamWriteError() { return ScriptError(Kind::kWriteFailed, "Stream write error"); }

ScriptError StreamReadError() { return ScriptError(Kind::kReadFailed, "Stream read error"); }

ScriptError SourceChangedError(const std::string& path) {
  return ScriptError(Kind::kChanged, "File " + path + " changed while it was being read");
}

ScriptError NotTextScriptError(const std::string& path, std::size_t offset) {
  return ScriptError(Kind::kNotText,
                     "File " + path + " is not a text script (NUL byte at offset " + std::to_string(offset) + ")");
}

}  // namespace ibconv
