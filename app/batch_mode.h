// Converting a script named on the command line, without any interaction.
#ifndef IBCONV_APP_BATCH_MODE_H_
#define IBCONV_APP_BATCH_MODE_H_

#include <optional>
#include <string>

#include "window/window_launch.h"

namespace ibconv {

/// Converts `source` into `target`; nothing when that worked, else where it
/// stopped and why.
std::optional<FailedRun> TryBatchRun(const std::string& source, const std::string& target);

}  // namespace ibconv

#endif  // IBCONV_APP_BATCH_MODE_H_
