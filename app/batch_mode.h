// Converting a script named on the command line, without any interaction.
#ifndef IBCONV_APP_BATCH_MODE_H_
#define IBCONV_APP_BATCH_MODE_H_

#include <optional>
#include <string>

#include "conversion/finding.h"
#include "window/window_launch.h"

namespace ibconv {

/// Converts `source` into `target`; nothing when that worked, else where it
/// stopped and why. When it worked, `findings` (if given) gets the lines of
/// the script that need a look.
std::optional<FailedRun> TryBatchRun(const std::string& source, const std::string& target,
                                     FindingList* findings = nullptr);

}  // namespace ibconv

#endif  // IBCONV_APP_BATCH_MODE_H_
