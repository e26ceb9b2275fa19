#include "files/save_warnings.h"

#include <utility>

namespace ibconv {
namespace {

SaveWarningReport& CurrentReport() {
  static SaveWarningReport report;
  return report;
}

}  // namespace

void ReportSaveWarningsTo(SaveWarningReport report) { CurrentReport() = std::move(report); }

void WarnAboutSave(const SaveWarning& warning) {
  if (CurrentReport()) CurrentReport()(warning);
}

}  // namespace ibconv
