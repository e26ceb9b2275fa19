// Errors met reading a script and writing its conversion: each carries the
// message shown to the user.
#ifndef IBCONV_FILES_SCRIPT_ERROR_H_
#define IBCONV_FILES_SCRIPT_ERROR_H_

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ibconv {

/// An error whose what() is the exact text the user sees.
class ScriptError : public std::runtime_error {
 public:
  /// What went wrong, for the callers that act on it.
  enum class Kind { kCannotOpen, kReadFailed, kChanged, kNotText, kNotInPlace, kCannotCreate, kWriteFailed };

  ScriptError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }
  /// Whether the output was at fault rather than the script.
  bool about_output() const { return kind_ == Kind::kCannotCreate || kind_ == Kind::kWriteFailed; }

 private:
  Kind kind_;
};

/// "Cannot open file <path>": the source could not be opened for reading.
ScriptError CannotOpenFileError(const std::string& path);

/// "Cannot open file <path> (<reason>)", where the usual cause would mislead.
ScriptError CannotOpenFileError(const std::string& path, const std::string& reason);

/// "Cannot create file <path>": the target could not be created or replaced.
ScriptError CannotCreateFileError(const std::string& path);

/// "Cannot create file <path> (<reason>)", where the usual cause would mislead.
ScriptError CannotCreateFileError(const std::string& path, const std::string& reason);

/// "Cannot convert <path> in place: <reason>": a one-argument run on something
/// that cannot be replaced by its conversion.
ScriptError CannotConvertInPlaceError(const std::string& path, const std::string& reason);

/// "Stream write error": fewer bytes reached the file than were written.
ScriptError StreamWriteError();

/// "Stream read error": the source failed part-way through reading.
ScriptError StreamReadError();

/// "File <path> changed while it was being read": another program wrote to
/// the source while it was read, so what was read may mix two versions.
ScriptError SourceChangedError(const std::string& path);

/// "File <path> is not a text script (NUL byte at offset <offset>)".
ScriptError NotTextScriptError(const std::string& path, std::size_t offset);

}  // namespace ibconv

#endif  // IBCONV_FILES_SCRIPT_ERROR_H_
