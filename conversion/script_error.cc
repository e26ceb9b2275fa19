/*
 * Builds error values that carry a failure's kind, file and reasons to its handler; the factories
 * start from a constructor and add the offset or cause, which no constructor takes.
 */
#include "conversion/script_error.h"

#include <utility>

namespace ibconv {

ScriptError::ScriptError(Kind kind, std::string path, std::string system_reason)
    : kind_(kind), path_(std::move(path)), system_reason_(std::move(system_reason)) {}

ScriptError::ScriptError(Kind kind, std::string path, Reason reason, std::string system_reason,
                         std::string reason_name)
    : kind_(kind),
      path_(std::move(path)),
      system_reason_(std::move(system_reason)),
      reason_(reason),
      reason_name_(std::move(reason_name)) {}

ScriptError ScriptError::NulByte(std::uint64_t offset) {
  // The path stays empty, so NameIfUnnamed can still fill it in.
  ScriptError error(kNotText);
  error.offset_ = offset;
  return error;
}

ScriptError ScriptError::BackupFailed(std::string backup, std::string script, std::string system_reason) {
  // The path is the backup, not the script, and kCannotCreate makes about_output() true.
  return ScriptError(kCannotCreate, std::move(backup), Reason::kBackupOf, std::move(system_reason), std::move(script));
}

ScriptError ScriptError::BackupFailed(std::string backup, std::string script, const ScriptError& cause) {
  ScriptError error(kCannotCreate, std::move(backup), Reason::kBackupOf, {}, std::move(script));
  // A heap copy outlives the caller's `cause`, and copies of this error share it.
  error.cause_ = std::make_shared<const ScriptError>(cause);
  return error;
}

}  // namespace ibconv
