// Errors met reading a script and writing its conversion, as values: what
// went wrong, about which file, and why, in the system's words and in the
// program's own. The words the user reads are made from them in app/.
#ifndef IBCONV_CONVERSION_SCRIPT_ERROR_H_
#define IBCONV_CONVERSION_SCRIPT_ERROR_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace ibconv {

/// A failure, made where it happens and carried up to where it is said.
class ScriptError : public std::exception {
 public:
  enum Kind { kCannotOpen, kReadFailed, kChanged, kNotText, kNotInPlace, kSameFile, kCannotCreate, kWriteFailed };

  /// The program's own reason, where the system's alone would mislead or
  /// there is none.
  enum class Reason : unsigned char {
    kNone,
    kNoTemporaryBeside,     // the system's reason why not
    kNamesOpenDescriptor,
    kNotRegularFile,
    kAccessControlNotKept,  // the system's reason why not
    kOwnerAndGroupNotKept,  // the system's reason why not
    kReadableOnce,
    kReservedDeviceName,
    kRenameRefused,         // the system's reason why not
    kPlantedName,           // reason_name(): the entry not followed
    kBackupOf,              // reason_name(): the script left unconverted; why, as system_reason() or cause()
  };

  /// The error of `kind` about `path` (empty where this layer does not know
  /// it), for the system's `system_reason`, if any.
  explicit ScriptError(Kind kind, std::string path = {}, std::string system_reason = {})
      : ScriptError(kind, std::move(path), Reason::kNone, std::move(system_reason)) {}
  /// The same for the program's `reason`, which names `reason_name` where
  /// its kind says so.
  ScriptError(Kind kind, std::string path, Reason reason, std::string system_reason = {},
              std::string reason_name = {})
      : kind_(kind),
        path_(std::move(path)),
        system_reason_(std::move(system_reason)),
        reason_(reason),
        reason_name_(std::move(reason_name)) {}

  /// A NUL byte at `offset` of a script: not a text script.
  static ScriptError NulByte(std::uint64_t offset) {
    ScriptError error(kNotText);
    error.offset_ = offset;
    return error;
  }
  /// The backup `backup` of `script` could not be made, for the system's
  /// `system_reason`, or for the failure `cause` of the copy that was to be it.
  static ScriptError BackupFailed(std::string backup, std::string script, std::string system_reason) {
    return ScriptError(kCannotCreate, std::move(backup), Reason::kBackupOf, std::move(system_reason),
                       std::move(script));
  }
  static ScriptError BackupFailed(std::string backup, std::string script, const ScriptError& cause) {
    ScriptError error = BackupFailed(std::move(backup), std::move(script), std::string());
    error.cause_ = std::make_shared<const ScriptError>(cause);
    return error;
  }

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& system_reason() const { return system_reason_; }
  Reason reason() const { return reason_; }
  const std::string& reason_name() const { return reason_name_; }
  std::uint64_t offset() const { return offset_; }
  /// The failure that led to this one, or null.
  const ScriptError* cause() const { return cause_.get(); }

  /// Whether the output was at fault rather than the script.
  bool about_output() const { return kind_ == kSameFile || kind_ == kCannotCreate || kind_ == kWriteFailed; }

  /// Names the file the error is about where the layer that threw could not.
  void NameIfUnnamed(const std::string& path) {
    if (path_.empty()) path_ = path;
  }

  /// No text: what the user reads is made in app/ (app/message_table.h).
  const char* what() const noexcept override { return "ibconv::ScriptError"; }

 private:
  Kind kind_;
  std::string path_;
  std::string system_reason_;
  Reason reason_ = Reason::kNone;
  std::string reason_name_;
  std::uint64_t offset_ = 0;
  std::shared_ptr<const ScriptError> cause_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SCRIPT_ERROR_H_
