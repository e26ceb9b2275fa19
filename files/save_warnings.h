// What a save went on without: a part of the replaced file that could not be
// carried over to the new one, but is not worth refusing the save for.
#ifndef IBCONV_FILES_SAVE_WARNINGS_H_
#define IBCONV_FILES_SAVE_WARNINGS_H_

#include <functional>
#include <string>

namespace ibconv {

/// Takes one warning, as "<path>: extended attribute <name> not kept
/// (<reason>)", and the path in it, for a report that shows names its own way.
using SaveWarningReport = std::function<void(const std::string& warning, const std::string& path)>;

/// Makes `report` take every save's warnings from now on; until it is set,
/// they are said nowhere.
void ReportSaveWarningsTo(SaveWarningReport report);

/// Hands `warning`, about the file at `path`, to the report set, if any.
void WarnAboutSave(const std::string& warning, const std::string& path);

}  // namespace ibconv

#endif  // IBCONV_FILES_SAVE_WARNINGS_H_
