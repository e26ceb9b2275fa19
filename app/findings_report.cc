#include "app/findings_report.h"

namespace ibconv {

void ReportFindings(const std::string& path, const FindingList& findings, std::ostream& errors) {
  if (findings.count() == 0) return;
  for (const Finding& finding : findings.shown()) {
    errors << "ibconv: " << path << ':' << finding.line << ": " << FindingText(finding.kind) << '\n';
  }
  if (findings.more() > 0) errors << "ibconv: " << path << ": " << findings.more() << " more lines need a look\n";
  errors.flush();
}

}  // namespace ibconv
