// The run's words for the window, which it lends the window as it opens it
// (window/window_launch.h, WindowWords): the window makes no message itself.
#ifndef IBCONV_APP_WINDOW_WORDS_H_
#define IBCONV_APP_WINDOW_WORDS_H_

#include "conversion/script_error.h"
#include "files/save_warnings.h"
#include "window/window_launch.h"

namespace ibconv {

/// The words app/ makes for the window: its failures and rows of lines that
/// need a look, names as they are, as the window's boxes show them.
const WindowWords& AppWindowWords();

/// The failure `view` stands for.
ScriptError ScriptErrorOf(const FailureView& view);

/// The warning `view` stands for.
SaveWarning SaveWarningOf(const SaveWarningView& view);

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_WORDS_H_
