#include "files/save_warnings.h"

#include <utility>

namespace ibconv {
namespace {

SaveWarningReport current_report;

}  // namespace

void ReportSaveWarningsTo(SaveWarningReport report) { current_report = std::move(report); }

void WarnAboutSave(const SaveWarning& warning) {
  if (current_report) current_report(warning);
}

}  // namespace ibconv
