// What a save went on without: a part of the replaced file that could not be
// carried over to the new one, but is not worth refusing the save for.
#ifndef IBCONV_FILES_SAVE_WARNINGS_H_
#define IBCONV_FILES_SAVE_WARNINGS_H_

#include <functional>
#include <string>
#include <vector>

namespace ibconv {

/// Takes one warning, as "<path>: extended attribute <name> not kept
/// (<reason>)", and the names in it (the path, the attribute's), for a report
/// that shows names its own way.
using SaveWarningReport = std::function<void(const std::string& warning, const std::vector<std::string>& names)>;

/// Makes `report` take every save's warnings from now on; until it is set,
/// they are said nowhere.
void ReportSaveWarningsTo(SaveWarningReport report);

/// Hands `warning`, which holds `names`, to the report set, if any.
void WarnAboutSave(const std::string& warning, const std::vector<std::string>& names);

}  // namespace ibconv

#endif  // IBCONV_FILES_SAVE_WARNINGS_H_
