// What a batch run that failed leaves behind, so the window can carry on from it.
#ifndef IBCONV_APP_FAILED_BATCH_RUN_H_
#define IBCONV_APP_FAILED_BATCH_RUN_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "conversion/script_lines.h"

namespace ibconv {

/// A batch conversion that stopped with an error.
struct FailedBatchRun {
  /// The step that failed.
  enum class Step { kLoad, kPass, kSave };

  Step step = Step::kLoad;
  std::string message;  // the error's text, as the user sees it
  std::string source;   // the script that was being converted
  std::string target;   // where its conversion was to go
  // The script as the failing step left it: empty after a failed load, partly
  // rewritten after a failed pass, converted after a failed save.
  std::unique_ptr<ScriptLines> lines;
  // Index of the last line the pass rewrote, if it rewrote any.
  std::optional<std::size_t> last_rewritten_line;
};

}  // namespace ibconv

#endif  // IBCONV_APP_FAILED_BATCH_RUN_H_
