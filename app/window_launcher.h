// Opening the interactive window from the command line: what to say, what to
// hand the window, and what status to end with, the same on every system.
// How the window is shown is the system's (window_host.h).
#ifndef IBCONV_APP_WINDOW_LAUNCHER_H_
#define IBCONV_APP_WINDOW_LAUNCHER_H_

#include <string>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/output_stream.h"
#include "window/window_launch.h"

namespace ibconv {

/// Runs the window until it closes and returns the exit status. A first
/// argument that named no script is said first, and where the window shows,
/// in its error box too. Where no window can be shown, says why with the
/// usage and returns 2.
int OpenWindow(const LaunchPlan& plan, int argc, char** argv, Messages& messages);

/// Runs the batch conversion `plan` asks for and returns the exit status. When
/// it fails, "ibconv: <message>" is said and, where a window can be shown,
/// the window carries on from the failure; the status is then 1 once the user
/// has closed it. A run on standard input or output never opens the window.
int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, OutputStream& out,
                             Messages& messages);

/// Says on `errors` that the window for `launch` cannot open, and `reason`,
/// as `launch` asks; returns the status it asks to end with.
int CannotOpenWindow(const WindowLaunch& launch, const std::string& reason, OutputStream& errors);

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_LAUNCHER_H_
