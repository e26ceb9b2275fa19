// What ibconv hands its window, built into ibconv.exe on Windows; on Linux a
// module that ibconv-window loads, built with it and sharing its C++ runtime.
#ifndef IBCONV_WINDOW_WINDOW_LAUNCH_H_
#define IBCONV_WINDOW_WINDOW_LAUNCH_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

/// A command-line conversion that failed, which the window carries on from.
struct FailedRun {
  /// Where it stopped: reading the script, or writing its conversion.
  enum Step : int { kLoad = 1, kSave = 2 };
  Step step = kLoad;
  std::string source;      // the script that was being converted
  std::string message;     // the error's text, as the user sees it
  bool mends_sql = false;  // it was to mend the SQL (--sql)
};

/// The module's file name, looked for beside ibconv-window.
inline constexpr char kWindowModuleFileName[] = "libibconv-window.so";

/// The entry point's symbol, versioned: a module built against another
/// WindowLaunch is refused rather than misread.
inline constexpr char kWindowEntryName[] = "ibconv_window_main_v9";

/// The run's words the window shows; its fixed ones are in window_texts.h.
struct WindowWords {
  std::function<std::string(const ScriptError&)> failure;
  std::function<std::string(const Finding&)> finding_row;  // a row of the findings box
  std::function<std::string(std::size_t count)> more_findings;  // its last: how many more
  std::string out_of_memory;
  std::string unexpected_error;
};

struct WindowLaunch {
  int argc = 0;  // Qt's arguments
  char** argv = nullptr;
  std::optional<FailedRun> failed_run;  // the run the window carries on from
  std::string startup_message;          // shown in the error box as the window comes up, unless empty
  std::function<void(const SaveWarning&)> say_save_warning;  // among the run's messages
  /// Says that the window could not open after all, and why; returns the run's status.
  std::function<int(const std::string& reason)> cannot_open;
  WindowWords words;
};

/// Shows the window until it is closed; returns 1 after a failed run, else 0.
/// No exception leaves it.
using WindowEntry = int (*)(const WindowLaunch& launch);

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_LAUNCH_H_
