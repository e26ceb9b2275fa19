// ibconv --diff SCRIPT: what a conversion would change, with nothing written.
#ifndef IBCONV_APP_DIFF_MODE_H_
#define IBCONV_APP_DIFF_MODE_H_

#include <string>

#include "app/messages.h"
#include "app/output_stream.h"
#include "conversion/line_walk.h"
#include "files/file_system.h"

namespace ibconv {

/// Prints on `out` what converting `script` ("-" for standard input) by
/// `rule` would change (see WriteConversionDiff; the headers name it as GNU diff would)
/// and returns diff's exit status: 0 when the conversion would write the
/// script's own bytes, 1 when it would change them, 2 on trouble, said on
/// `messages`.
int RunDiff(const std::string& script, OutputStream& out, Messages& messages,
            LineRule rule = LineRule::kForeignKeys, FileSystem& files = SystemFileSystem());

}  // namespace ibconv

#endif  // IBCONV_APP_DIFF_MODE_H_
