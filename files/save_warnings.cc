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

void WarnAboutSave(const std::string& warning, const std::vector<std::string>& names) {
  if (CurrentReport()) CurrentReport()(warning, names);
}

}  // namespace ibconv
