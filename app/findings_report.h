// Telling a command-line user which lines of a converted script need a look.
#ifndef IBCONV_APP_FINDINGS_REPORT_H_
#define IBCONV_APP_FINDINGS_REPORT_H_

#include <string>

#include "app/messages.h"
#include "conversion/finding.h"

namespace ibconv {

/// Says on `messages` each finding of the script `path` as
/// "ibconv: PATH:LINE: TEXT", a line each, as editors and terminals take a
/// place, then "ibconv: PATH: N more lines need a look" for those not kept;
/// nothing when there are none. PATH is shown as the messages show names.
void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages);

}  // namespace ibconv

#endif  // IBCONV_APP_FINDINGS_REPORT_H_
