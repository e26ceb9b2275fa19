// What one run of ibconv does with its arguments, on either system, and the
// modes it dispatches to: the batch conversion (batch_mode.cc) and --diff
// (diff_mode.cc).
#ifndef IBCONV_APP_PROGRAM_H_
#define IBCONV_APP_PROGRAM_H_

#include <string>
#include <vector>

#include "app/messages.h"
#include "app/output_stream.h"
#include "conversion/line_walk.h"

namespace ibconv {

/// Runs ibconv on `arguments` (UTF-8 on Windows; `argc` and `argv` are the
/// same, program name first, for the window) and returns the exit status.
int RunProgram(const std::vector<std::string>& arguments, int argc, char** argv, OutputStream& out,
               OutputStream& errors);

/// Converts each of `scripts` in place, one after another; a script that
/// fails is said on `messages`, a line naming it and why, and the next is
/// still converted; the lines of each that need a look are said after it.
/// With a `backup_suffix`, each original is kept where BackupPathFor says;
/// a script whose original cannot be kept is not converted. Returns the exit
/// status: 1 when any failed, else 0.
int ConvertEach(const std::vector<std::string>& scripts, Messages& messages, LineRule rule,
                const std::string& backup_suffix);

/// Prints on `out` what converting `script` ("-" for standard input) by
/// `rule` would change (see ConversionDiff; the headers name it as GNU diff would)
/// and returns diff's exit status: 0 when the conversion would write the
/// script's own bytes, 1 when it would change them, 2 on trouble, said on
/// `messages`.
int RunDiff(const std::string& script, OutputStream& out, Messages& messages, LineRule rule);

}  // namespace ibconv

#endif  // IBCONV_APP_PROGRAM_H_
