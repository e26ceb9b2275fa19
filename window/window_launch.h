// What ibconv hands its window. On Linux the window is a module of its own,
// loaded only when it is shown, with a C++ runtime of its own: so only plain
// C data crosses, and the module opens the script itself. Windows builds the
// window in and hands it the same.
#ifndef IBCONV_WINDOW_WINDOW_LAUNCH_H_
#define IBCONV_WINDOW_WINDOW_LAUNCH_H_

namespace ibconv {

/// A command-line conversion that stopped with an error, which the window
/// carries on from. The strings belong to the caller.
struct FailedRun {
  /// Where it stopped: reading the script, or writing its conversion.
  enum Step : int { kLoad = 1, kSave = 2 };
  Step step = kLoad;
  const char* source = "";   // the script that was being converted
  const char* message = "";  // the error's text, as the user sees it
  int mends_sql = 0;         // nonzero when it was to mend the SQL (--sql)
};

/// The module's file name, looked for beside the executable and in the
/// install's library folder.
inline constexpr char kWindowModuleFileName[] = "libibconv-window.so";

/// The entry point's symbol. Its name carries the version of WindowLaunch, so
/// a module built against another layout is refused rather than misread.
inline constexpr char kWindowEntryName[] = "ibconv_window_main_v8";

/// A failure as it crosses to the run for its words: ScriptError's values
/// (conversion/script_error.h) as plain C data. The strings belong to the caller.
struct FailureView {
  int kind = 0;                    // ScriptError::Kind
  const char* path = "";           // the file it is about, or ""
  const char* system_reason = "";  // the system's reason, or ""
  int reason = 0;                  // ScriptError::Reason
  const char* reason_name = "";    // what the reason names, or ""
  unsigned long long offset = 0;   // a NUL byte's
  const FailureView* cause = nullptr;  // the failure that led to this one, if any
};

/// A save's warning as plain C data: SaveWarning's values (files/save_warnings.h).
struct SaveWarningView {
  int kind = 0;                    // SaveWarning::Kind
  const char* path = "";
  const char* attribute = "";
  const char* system_reason = "";
};

/// The words the window shows that are the run's own, which the run lends it
/// as it opens it: the window makes no message of its own but its fixed
/// words (window_texts.h). Each function's text stays valid until its next call.
struct WindowWords {
  const char* (*failure)(const FailureView* failure) = nullptr;
  /// One row of the box of lines that need a look: the line and FindingKind.
  const char* (*finding_row)(unsigned long long line, int kind) = nullptr;
  /// The box's last row: how many more lines need a look.
  const char* (*more_findings)(unsigned long long count) = nullptr;
  const char* out_of_memory = "";
  const char* unexpected_error = "";
};

/// Says a save's warning among the run's messages, names quoted as the run
/// quotes them.
using SaveWarningSayer = void (*)(const SaveWarningView* warning);

struct WindowLaunch;

/// Says among the run's messages that the window for `launch` could not open
/// after all, and `reason`; returns the status the run then ends with.
using CannotOpenSayer = int (*)(const WindowLaunch* launch, const char* reason);

/// How a run starts the window: C types only. The strings belong to the caller.
struct WindowLaunch {
  int argc = 0;
  char** argv = nullptr;
  const FailedRun* failed_run = nullptr;   // the run the window carries on from, if any
  const char* startup_message = nullptr;  // shown in the error box as the window comes up, if any
  SaveWarningSayer say_save_warning = nullptr;  // how the window's saves say their warnings
  CannotOpenSayer cannot_open = nullptr;  // how the run says the window could not open after all
  const WindowWords* words = nullptr;     // the run's words for the window
};

/// Shows the window until the user closes it; returns the exit status: 1 when
/// it carried on from a failed run, else 0.
using WindowEntry = int (*)(const WindowLaunch* launch);

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_LAUNCH_H_
