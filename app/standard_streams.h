// "-" on the command line: standard input as a SCRIPT, standard output as an
// OUTPUT. One implementation a platform.
#ifndef IBCONV_APP_STANDARD_STREAMS_H_
#define IBCONV_APP_STANDARD_STREAMS_H_

#include <memory>
#include <string>

#include "app/output_stream.h"
#include "conversion/finding.h"
#include "conversion/line_walk.h"
#include "files/files.h"

namespace ibconv {

/// Converts `source` into `target` by `rule` as ConvertFile does, where "-"
/// names standard input, or as `target` standard output (`out`); returns the
/// lines of the script that need a look.
FindingList ConvertNamingStandardStreams(const std::string& source, const std::string& target, OutputStream& out,
                                         LineRule rule = LineRule::kForeignKeys);

}  // namespace ibconv

#endif  // IBCONV_APP_STANDARD_STREAMS_H_
