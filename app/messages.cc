#include "app/messages.h"

#include "app/failure_text.h"
#include "app/message_table.h"
#include "app/quoting.h"

namespace ibconv {

std::string MessageStart(std::string_view text) {
  std::string start = "ibconv: ";
  start += text;
  return start;
}

std::string MessageLine(std::string_view text) { return MessageStart(text) + "\n"; }

std::string Messages::Name(const std::string& name) const {
  return NameForTerminal(name);
}

void Messages::Say(std::string_view message) { Write(MessageLine(message)); }

void Messages::Say(const ScriptError& error) { Say(FailureText(error, NameForTerminal)); }

void Messages::Say(const SaveWarning& warning) { Say(SaveWarningText(warning, NameForTerminal)); }

void Messages::Write(const std::string& text) { errors_.write(text.data(), text.size()).flush(); }

void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages) {
  if (findings.count() == 0) return;
  const std::string shown = messages.Name(path);
  std::string text;
  for (const Finding& finding : findings.shown()) {
    text += MessageLine(TextOf(Text::kFindingAt, {shown, std::to_string(finding.line), FindingText(finding.kind)}));
  }
  if (findings.more() > 0) {
    text += MessageLine(shown + ": " + TextOf(Text::kMoreFindings, {std::to_string(findings.more())}));
  }
  messages.Write(text);
}

}  // namespace ibconv
