// ibconv --diff SCRIPT: what a conversion would change, with nothing written.
#ifndef IBCONV_APP_DIFF_MODE_H_
#define IBCONV_APP_DIFF_MODE_H_

#include <ostream>
#include <string>

namespace ibconv {

/// Prints on `out` what converting `script` would change (see
/// WriteConversionDiff) and returns diff's exit status: 0 when the conversion
/// would write the script's own bytes, 1 when it would change them, 2 on
/// trouble, said on `errors` as "ibconv: <message>".
int RunDiff(const std::string& script, std::ostream& out, std::ostream& errors);

}  // namespace ibconv

#endif  // IBCONV_APP_DIFF_MODE_H_
