// What a save went on with, not worth refusing it for: what the new file could not keep, or a temporary file left.
#ifndef IBCONV_FILES_SAVE_WARNINGS_H_
#define IBCONV_FILES_SAVE_WARNINGS_H_

#include <functional>
#include <string>

namespace ibconv {

/// One warning, as values; its words are made in app/.
struct SaveWarning {
  enum Kind : int {
    kAttributeNotKept,  // the extended attribute `attribute` of `path`, for `system_reason`
    kTemporaryLeft,     // the temporary file `path` could not be removed, for `system_reason`
    kSetIdDropped,      // `path` lost its set-user-id and set-group-id bits
  };
  Kind kind = kAttributeNotKept;
  std::string path;
  std::string attribute;
  std::string system_reason;
};

/// Makes `report` take every save's warnings from now on; until it is set, they are said nowhere.
void ReportSaveWarningsTo(std::function<void(const SaveWarning&)> report);

void WarnAboutSave(const SaveWarning& warning);

}  // namespace ibconv

#endif  // IBCONV_FILES_SAVE_WARNINGS_H_
