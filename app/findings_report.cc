#include "app/findings_report.h"

namespace ibconv {

void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages) {
  if (findings.count() == 0) return;
  const std::string shown = messages.Name(path);
  std::string text;
  for (const Finding& finding : findings.shown()) {
    text += "ibconv: " + shown + ":" + std::to_string(finding.line) + ": " + std::string(FindingText(finding.kind)) + "\n";
  }
  if (findings.more() > 0) text += "ibconv: " + shown + ": " + std::to_string(findings.more()) + " more lines need a look\n";
  messages.Write(text);
}

}  // namespace ibconv
