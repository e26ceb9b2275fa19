// The words of the lower layers' values: a failure (ScriptError), a save's
// warning, a line that needs a look. Made here alone, from the message table.
#ifndef IBCONV_APP_FAILURE_TEXT_H_
#define IBCONV_APP_FAILURE_TEXT_H_

#include <string>
#include <string_view>

#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

/// How a text shows a file's name: NameAsItIs, or quoted for where the text
/// goes (NameForTerminal, app/messages.h).
using NameShown = std::string (*)(std::string_view name);

/// `name` as it is: the window's boxes, which no terminal reads.
std::string NameAsItIs(std::string_view name);

/// The text of `error`: its kind's message about its file, with its reason,
/// the program's or the system's, after it in parentheses where the message
/// holds no place for it. Names as `shown` shows them.
std::string FailureText(const ScriptError& error, NameShown shown = NameAsItIs);

/// The text of `warning`, names as `shown` shows them.
std::string SaveWarningText(const SaveWarning& warning, NameShown shown = NameAsItIs);

/// The fixed text of `kind`: what is wrong and what to write by hand.
std::string_view FindingText(FindingKind kind);

}  // namespace ibconv

#endif  // IBCONV_APP_FAILURE_TEXT_H_
