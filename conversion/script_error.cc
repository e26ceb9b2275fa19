#include "conversion/script_error.h"

namespace ibconv {

ScriptError CannotOpenFileError(const std::string& path) {
  return ScriptError("Cannot open file " + path);
}

ScriptError CannotOpenFileError(const std::string& path, const std::string& reason) {
  return ScriptError("Cannot open file " + path + " (" + reason + ")");
}

ScriptError CannotCreateFileError(const std::string& path) {
  return ScriptError("Cannot create file " + path);
}

ScriptError CannotCreateFileError(const std::string& path, const std::string& reason) {
  return ScriptError("Cannot create file " + path + " (" + reason + ")");
}

ScriptError CannotConvertInPlaceError(const std::string& path, const std::string& reason) {
  return ScriptError("Cannot convert " + path + " in place: " + reason);
}

ScriptError StreamWriteError() { return ScriptError("Stream write error"); }

ScriptError StreamReadError() { return ScriptError("Stream read error"); }

ScriptError SourceChangedError(const std::string& path) {
  return ScriptError("File " + path + " changed while it was being read");
}

ScriptError ListIndexError(std::size_t index) {
  return ScriptError("List index out of bounds (" + std::to_string(index) + ")");
}

ScriptError NotTextScriptError(const std::string& path, std::size_t offset) {
  return ScriptError("File " + path + " is not a text script (NUL byte at offset " +
                     std::to_string(offset) + ")");
}

}  // namespace ibconv
