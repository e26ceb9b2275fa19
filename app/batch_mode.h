// Converting a script named on the command line, without any interaction.
#ifndef IBCONV_APP_BATCH_MODE_H_
#define IBCONV_APP_BATCH_MODE_H_

#include <optional>
#include <ostream>
#include <string>

#include "app/failed_batch_run.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_lines.h"

namespace ibconv {

/// Loads `source` into `lines`, rewrites it and saves it to `target`. Throws
/// the ScriptError of the step that failed, leaving `lines` as that step left it.
void ConvertScriptFile(ScriptLines& lines, const std::string& source, const std::string& target,
                       const ProgressReport& progress = {});

/// Converts `source` into `target`; nothing when that worked, else what the
/// failed run left behind (its step, message and lines).
std::optional<FailedBatchRun> TryBatchRun(const std::string& source, const std::string& target);

/// Converts `source` into `target`; returns the exit status, 0 or 1, after
/// writing "ibconv: <message>" to `errors` on failure.
int RunBatch(const std::string& source, const std::string& target, std::ostream& errors);

}  // namespace ibconv

#endif  // IBCONV_APP_BATCH_MODE_H_
