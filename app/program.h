// What one run of ibconv does with its arguments, on either system: convert,
// --diff, --help, --version, or open the window (window_opening.h).
#ifndef IBCONV_APP_PROGRAM_H_
#define IBCONV_APP_PROGRAM_H_

#include <string>
#include <vector>

#include "app/output_stream.h"

namespace ibconv {

/// Runs ibconv on `arguments` (UTF-8 on Windows; `argc` and `argv` are the
/// same, program name first, for the window) and returns the exit status.
int RunProgram(const std::vector<std::string>& arguments, int argc, char** argv, OutputStream& out,
               OutputStream& errors);

}  // namespace ibconv

#endif  // IBCONV_APP_PROGRAM_H_
