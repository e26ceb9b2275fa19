/*
 * Gathers the whole report in one string and hands it over in a single Messages::Write; the path
 * goes through Messages::Name beforehand, because Write sends text on without quoting names in it.
 */
#include "app/findings_report.h"

#include "conversion/message_table.h"

namespace ibconv {

void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages) {
  if (findings.count() == 0) return;
  const std::string shown = messages.Name(path);
  std::string text;
  for (const Finding& finding : findings.shown()) {
    text += "ibconv: " + TextOf(Text::kFindingAt, {shown, std::to_string(finding.line), FindingText(finding.kind)}) + "\n";
  }
  if (findings.more() > 0) {
    text += "ibconv: " + shown + ": " + TextOf(Text::kMoreFindings, {std::to_string(findings.more())}) + "\n";
  }
  messages.Write(text);
}

}  // namespace ibconv
