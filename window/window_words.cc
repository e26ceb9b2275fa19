/*
 * Turns errors, findings and save warnings into text by calling function pointers in a lent
 * WindowWords table. One process-wide pointer holds that table, and the text builders read it
 * through their default argument at each call. An unset function or a null result gives an empty
 * string.
 */
#include "window/window_words.h"

namespace ibconv {
namespace {

// Returns the pointer itself by reference, so assigning to the result swaps the table.
const WindowWords*& Lent() {
  static const WindowWords none;
  static const WindowWords* lent = &none;
  return lent;
}

std::string Said(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void LendWindowWords(const WindowWords* words) {
  // Null keeps the table lent before.
  if (words != nullptr) Lent() = words;
}

const WindowWords& LentWords() { return *Lent(); }

std::string FailureWords(const ScriptError& error, const WindowWords& words) {
  if (words.failure == nullptr) return {};
  const auto view = [](const ScriptError& of) {
    FailureView made;
    made.kind = of.kind();
    made.path = of.path().c_str();
    made.system_reason = of.system_reason().c_str();
    made.reason = static_cast<int>(of.reason());
    made.reason_name = of.reason_name().c_str();
    made.offset = of.offset();
    return made;
  };
  // Only one level is passed on: a cause's own cause is dropped.
  FailureView failure = view(error);
  FailureView cause;
  if (error.cause() != nullptr) {
    cause = view(*error.cause());
    failure.cause = &cause;
  }
  // Said copies the text before failure and cause, both locals, go away.
  return Said(words.failure(&failure));
}

std::string FindingRowWords(const Finding& finding, const WindowWords& words) {
  if (words.finding_row == nullptr) return {};
  return Said(words.finding_row(finding.line, static_cast<int>(finding.kind)));
}

std::string MoreFindingsWords(std::size_t count, const WindowWords& words) {
  if (words.more_findings == nullptr) return {};
  return Said(words.more_findings(count));
}

void ReportSaveWarningsThrough(SaveWarningSayer say) {
  if (say == nullptr) return;
  // Captures say by value because the handler outlives this call.
  ReportSaveWarningsTo([say](const SaveWarning& warning) {
    const SaveWarningView view{warning.kind, warning.path.c_str(), warning.attribute.c_str(),
                               warning.system_reason.c_str()};
    say(&view);
  });
}

}  // namespace ibconv
