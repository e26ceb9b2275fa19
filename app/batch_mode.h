// Converting a script named on the command line, without any interaction.
#ifndef IBCONV_APP_BATCH_MODE_H_
#define IBCONV_APP_BATCH_MODE_H_

#include <optional>
#include <string>

#include "app/failed_batch_run.h"

namespace ibconv {

/// Converts `source` into `target`; nothing when that worked, else what the
/// failed run left behind (its step, message and lines).
std::optional<FailedBatchRun> TryBatchRun(const std::string& source, const std::string& target);

}  // namespace ibconv

#endif  // IBCONV_APP_BATCH_MODE_H_
