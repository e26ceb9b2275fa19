/*
 * Keeps one process-wide callback and runs it within each warning call; setting another replaces
 * it, an empty one silences warnings.
 */
#include "files/save_warnings.h"

#include <utility>

namespace ibconv {
namespace {

std::function<void(const SaveWarning&)> current_report;

}  // namespace

void ReportSaveWarningsTo(std::function<void(const SaveWarning&)> report) { current_report = std::move(report); }

void WarnAboutSave(const SaveWarning& warning) {
  if (current_report) current_report(warning);
}

}  // namespace ibconv
