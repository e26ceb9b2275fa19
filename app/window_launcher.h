// Opening the interactive window, when this machine can show one.
//
// The window lives in a module (see window/window_launch.h) that is loaded only here,
// so a batch run that succeeds never touches a GUI library.
#ifndef IBCONV_APP_WINDOW_LAUNCHER_H_
#define IBCONV_APP_WINDOW_LAUNCHER_H_

#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace ibconv {

/// Reads an environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

/// Why no window can be shown in the environment `getenv` reads, or empty when
/// one can: a window needs DISPLAY or WAYLAND_DISPLAY, unless QT_QPA_PLATFORM
/// names a platform that draws without either (offscreen, vnc, eglfs...).
std::string WhyNoDisplay(const EnvironmentReader& getenv);

/// Where the window module is looked for, in order, by an executable in
/// `executable_folder`: beside it (the build tree), then the install's library
/// folder relative to it, then that folder's installed absolute path.
std::vector<std::string> WindowModuleCandidates(const std::string& executable_folder);

/// Runs the window until it closes and returns the exit status. Where no
/// window can be shown, says why on `errors` with the usage and returns 2.
int OpenWindow(const LaunchPlan& plan, int argc, char** argv, std::ostream& errors = std::cerr);

/// Runs the batch conversion `plan` asks for and returns the exit status. When
/// it fails, "ibconv: <message>" goes to `errors` and, where a window can be
/// shown, the window carries on from the failure; the status is then 1 once
/// the user has closed it.
int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv,
                             std::ostream& errors = std::cerr);

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_LAUNCHER_H_
