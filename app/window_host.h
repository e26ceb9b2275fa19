// How this system shows the window: on Linux a Qt module loaded only then
// (window_host_posix.cc), on Windows the Win32 window built into ibconv.exe
// (window_host_win32.cc). Everything else of launching it is window_launcher.h.
#ifndef IBCONV_APP_WINDOW_HOST_H_
#define IBCONV_APP_WINDOW_HOST_H_

#include <functional>
#include <string>
#include <vector>

#include "app/output_stream.h"
#include "conversion/finding.h"
#include "window/window_launch.h"

namespace ibconv {

/// Why no window can be shown here, or empty when one can.
std::string WhyNoWindow();

/// Shows the window for `launch` until the user closes it and returns the
/// exit status; where it cannot open after all, says so on `errors` as
/// `launch` asks and returns the status it asks for.
int ShowWindow(const WindowLaunch& launch, OutputStream& errors);

/// Shows `text` in an error box where the user has no console to read it on
/// (ibconv.exe started by a double click, or with files dropped on it);
/// elsewhere does nothing.
void ShowWhereNoConsole(const std::string& text);

/// Lists `findings`, the lines of a converted script that need a look, in
/// an information box as the window lists them, where the user has no
/// console to read them on; elsewhere does nothing.
void ShowFindingsWhereNoConsole(const FindingList& findings);

#ifndef _WIN32
/// Reads an environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

/// Why no window can be shown in the environment `getenv` reads, or empty when
/// one can: a window needs DISPLAY or WAYLAND_DISPLAY, unless QT_QPA_PLATFORM
/// names a platform that draws without either (vnc, eglfs...). Qt takes the
/// first platform of that list it can start; one that shows nothing
/// (offscreen, minimal) counts as no display.
std::string WhyNoDisplay(const EnvironmentReader& getenv);

/// Where the window module is looked for, in order, by an executable in
/// `executable_folder`: beside it (the build tree), then the install's library
/// folder relative to it, then that folder's installed absolute path.
std::vector<std::string> WindowModuleCandidates(const std::string& executable_folder);

/// Why the window module would not load, as `loader_error` (dlerror) says it,
/// with what to install where it is a Qt library that is missing.
std::string ModuleLoadFailure(const std::string& loader_error);
#endif

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_HOST_H_
