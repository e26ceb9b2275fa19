/*
 * Joins the lines for the kept findings and the count of the rest into one string, handed to
 * Messages in a single write.
 */
#include "app/findings_report.h"

#include "app/failure_text.h"
#include "app/message_table.h"

namespace ibconv {

void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages) {
  if (findings.count() == 0) return;
  const std::string shown = messages.Name(path);
  std::string text;
  for (const Finding& finding : findings.shown()) {
    text += MessageLine(TextOf(Text::kFindingAt, {shown, std::to_string(finding.line), FindingText(finding.kind)}));
  }
  if (findings.more() > 0) {
    // The form has a place for the number alone.
    text += MessageLine(shown + ": " + TextOf(Text::kMoreFindings, {std::to_string(findings.more())}));
  }
  messages.Write(text);
}

}  // namespace ibconv
