// The window opened from the command line, in one place: whether a run needs
// it, what the run says, the words it lends the window (which makes no
// message itself), what it hands the window and what status it ends with, the
// same on every system (window_opening.cc). How the window is shown is the
// system's: on Linux ibconv, linked statically, becomes a program of its own,
// ibconv-window (window_opening_posix.cc), which loads the Qt module
// (window_opening_module.cc); on Windows the Win32 window is built into
// ibconv.exe (window_opening_win32.cc).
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

/// Shows `text` in an error box where the user has no console to read it on
/// (ibconv.exe started by a double click, or with files dropped on it);
/// elsewhere does nothing.
void ShowWhereNoConsole(const std::string& text);

/// Lists `findings`, the lines of a converted script that need a look, in
/// an information box as the window lists them, where the user has no
/// console to read them on; elsewhere does nothing.
void ShowFindingsWhereNoConsole(const FindingList& findings);

/// A launch of the window, with the run's words, whose `cannot_open` says
/// after the reason the usage and returns 2, or, carrying on from
/// `failed_run`, a newline and returns 1, in one write; its saves' warnings
/// are said among `messages`.
WindowLaunch LaunchOfWindow(int argc, char** argv, Messages& messages, std::optional<FailedRun> failed_run);

/// The words the run lends the window as it opens it: its failures and rows
/// of lines that need a look, names as they are, as the window's boxes show
/// them.
const WindowWords& AppWindowWords();

// Each system's half.

/// Why no window can be shown here, or empty when one can.
std::string WhyNoWindow();

/// Shows the window for `launch` until the user closes it and returns the
/// exit status; where it cannot open after all, says so (`cannot_open`).
int ShowWindow(const WindowLaunch& launch);

#ifndef _WIN32
/// Reads an environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

/// Why no window can be shown in the environment `getenv` reads, or empty when
/// one can: a window needs DISPLAY or WAYLAND_DISPLAY, unless QT_QPA_PLATFORM
/// names a platform that draws without either (vnc, eglfs...). Qt takes the
/// first platform of that list it can start; one that shows nothing
/// (offscreen, minimal) counts as no display.
std::string WhyNoDisplay(const EnvironmentReader& getenv);

/// The folder holding the running executable; empty when it cannot be told.
std::string ExecutableFolder();

/// ibconv-window's command line, which ibconv alone writes and hands over by
/// execv, each a word of its own (no shell: any bytes pass, newlines and
/// leading dashes too): the program, kWindowProgramMark, then one word each
/// for what the window opens with, then Qt's arguments (ibconv's own argv).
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

/// Where ibconv-window is looked for, in order, by an executable in
/// `executable_folder`: beside it (the build tree), then the install's library
/// folder relative to it, then that folder's installed absolute path. The Qt
/// module is installed beside it.
std::vector<std::string> WindowProgramCandidates(const std::string& executable_folder);

/// ibconv-window's whole run on its command line (above): loads the Qt module
/// beside it and shows the window; started otherwise, says so on `errors` and
/// returns 2.
int RunWindowProgram(int argc, char** argv, OutputStream& errors);

/// Why the window module would not load, as `loader_error` (dlerror) says it,
/// with what to install where it is a Qt library that is missing.
std::string ModuleLoadFailure(const std::string& loader_error);
#endif

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_OPENING_H_
