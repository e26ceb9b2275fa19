/*
 * Turns the plain views used by the window back into the run's own failures and warnings, and
 * words them for its boxes. FailureWords rebuilds a ScriptError through ScriptErrorOf before
 * FailureText words it. AppWindowWords lends the three wording functions as pointers in one table,
 * built on its first call.
 */
#include "app/window_words.h"

#include <string>

#include "app/message_table.h"

namespace ibconv {
namespace {

// Each keeps its text until its next call, as WindowWords asks.
const char* FailureWords(const FailureView* failure) {
  static std::string text;
  text = FailureText(ScriptErrorOf(*failure));
  return text.c_str();
}

const char* FindingRowWords(unsigned long long line, int kind) {
  static std::string text;
  text = TextOf(Text::kWindowFindingAt, {std::to_string(line), FindingText(static_cast<FindingKind>(kind))});
  return text.c_str();
}

const char* MoreFindingsWords(unsigned long long count) {
  static std::string text;
  text = TextOf(Text::kMoreFindings, {std::to_string(count)});
  return text.c_str();
}

}  // namespace

const WindowWords& AppWindowWords() {
  // Declared ahead of the table because its last two entries point into these strings; being
  // static, they outlast the call.
  static const std::string out_of_memory = TextOf(Text::kOutOfMemory);
  static const std::string unexpected_error = TextOf(Text::kUnexpectedError);
  static const WindowWords words{&FailureWords, &FindingRowWords, &MoreFindingsWords, out_of_memory.c_str(),
                                 unexpected_error.c_str()};
  return words;
}

ScriptError ScriptErrorOf(const FailureView& view) {
  const auto kind = static_cast<ScriptError::Kind>(view.kind);
  const auto reason = static_cast<ScriptError::Reason>(view.reason);
  // Built from the offset alone, so the path is added afterwards; reason and cause play no part.
  if (kind == ScriptError::kNotText) {
    ScriptError error = ScriptError::NulByte(view.offset);
    error.NameIfUnnamed(view.path);
    return error;
  }
  // The nested failure is rebuilt by recursion, which ends at a view with another reason or no
  // cause.
  if (reason == ScriptError::Reason::kBackupOf && view.cause != nullptr) {
    return ScriptError::BackupFailed(view.path, view.reason_name, ScriptErrorOf(*view.cause));
  }
  return ScriptError(kind, view.path, reason, view.system_reason, view.reason_name);
}

SaveWarning SaveWarningOf(const SaveWarningView& view) {
  return {static_cast<SaveWarning::Kind>(view.kind), view.path, view.attribute, view.system_reason};
}

}  // namespace ibconv
