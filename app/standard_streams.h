// "-" on the command line: standard input as a SCRIPT, standard output as an
// OUTPUT. One implementation a platform.
#ifndef IBCONV_APP_STANDARD_STREAMS_H_
#define IBCONV_APP_STANDARD_STREAMS_H_

#include <memory>
#include <ostream>
#include <string>

#include "files/files.h"

namespace ibconv {

/// Standard input, opened as a script.
std::unique_ptr<ScriptFile> OpenStandardInput();

/// Converts `source` into `target` as ConvertFile does, where "-" names
/// standard input, or as `target` standard output (`out`).
void ConvertNamingStandardStreams(const std::string& source, const std::string& target, std::ostream& out);

}  // namespace ibconv

#endif  // IBCONV_APP_STANDARD_STREAMS_H_
