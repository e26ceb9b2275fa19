// Opening the interactive window, when this machine can show one.
#ifndef IBCONV_APP_WINDOW_LAUNCHER_H_
#define IBCONV_APP_WINDOW_LAUNCHER_H_

#include "app/command_line.h"

namespace ibconv {

/// Runs the window until it closes and returns the exit status. Where no
/// window can be shown, says why on standard error with the usage and returns 2.
int OpenWindow(const LaunchPlan& plan, int argc, char** argv);

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_LAUNCHER_H_
