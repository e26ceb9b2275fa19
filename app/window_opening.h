// The window opened from the command line (window_opening.cc). On Linux
// ibconv becomes ibconv-window (_posix.cc), which loads the Qt module
// (_module.cc); ibconv.exe has the Win32 window built in (_win32.cc).
#ifndef IBCONV_APP_WINDOW_OPENING_H_
#define IBCONV_APP_WINDOW_OPENING_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/output_stream.h"
#include "conversion/finding.h"
#include "window/window_launch.h"

namespace ibconv {

/// Runs the window until it closes and returns the exit status; a name given
/// that is no script is said, and shown in its error box. Where no window
/// can be shown, says why with the usage and returns 2.
int OpenWindow(const LaunchPlan& plan, int argc, char** argv, Messages& messages);

/// Runs the batch conversion `plan` asks for and returns the exit status. A
/// failure is said and, where a window can be shown and no standard stream
/// was named, the window carries on from it; the status is then 1.
int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, OutputStream& out,
                             Messages& messages);

/// Where the user has no console (ibconv.exe started by a double click, or
/// with files dropped on it), shows `text` in an error box, or `findings` as
/// the window lists them; elsewhere does nothing.
void ShowWhereNoConsole(const std::string& text);
void ShowFindingsWhereNoConsole(const FindingList& findings);

/// A launch whose saves' warnings are said among `messages`; `cannot_open`
/// says the reason, then the usage and returns 2, or 1 after `failed_run`.
WindowLaunch LaunchOfWindow(int argc, char** argv, Messages& messages, std::optional<FailedRun> failed_run);

/// The run's words for the window's boxes, names as they are.
const WindowWords& AppWindowWords();

// Each system's half.

/// Why no window can be shown here, or empty when one can.
std::string WhyNoWindow();

/// Shows the window for `launch` until it is closed; returns the exit status.
int ShowWindow(const WindowLaunch& launch);

#ifndef _WIN32
/// WhyNoWindow in the environment `getenv` reads: DISPLAY or WAYLAND_DISPLAY,
/// unless QT_QPA_PLATFORM's first platform Qt can start needs neither (vnc,
/// eglfs...); offscreen and minimal show nothing.
std::string WhyNoDisplay(const std::function<const char*(const char* name)>& getenv);

/// The folder holding the running executable; empty when it cannot be told.
std::string ExecutableFolder();

/// ibconv-window's command line, which only ibconv writes (by execv, so any
/// bytes pass): one word each, then Qt's arguments (ibconv's own argv).
inline constexpr char kWindowProgramFileName[] = "ibconv-window";
inline constexpr char kWindowProgramMark[] = "--started-by-ibconv-1";
enum WindowProgramArgument : int {
  kMarkArgument = 1,
  kStartupMessageArgument,  // the error box's text as the window comes up, or ""
  kFailedStepArgument,      // "0" for none, else FailedRun::Step: "1" load, "2" save
  kFailedScriptArgument,    // FailedRun::source, or ""
  kFailedMessageArgument,   // FailedRun::message, or ""
  kFailedMendsSqlArgument,  // FailedRun::mends_sql: "0" or "1"
  kQtArguments,             // the first of Qt's, argv[0] first
};

/// Where ibconv-window is looked for, in order: beside `executable_folder`
/// (the build tree), the library folder relative to it, its installed path.
std::vector<std::string> WindowProgramCandidates(const std::string& executable_folder);

/// ibconv-window's run: loads the Qt module beside it and shows the window;
/// started otherwise than by ibconv, says so on `errors` and returns 2.
int RunWindowProgram(int argc, char** argv, OutputStream& errors);

/// `loader_error` (dlerror), with what to install where a Qt library is missing.
std::string ModuleLoadFailure(const std::string& loader_error);
#endif

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_OPENING_H_
