// What ibconv hands its window. The window is a module of its own, loaded
// only when it is shown, with a C++ runtime of its own: so only plain data
// crosses, and the module opens the script itself.
#ifndef IBCONV_WINDOW_WINDOW_LAUNCH_H_
#define IBCONV_WINDOW_WINDOW_LAUNCH_H_

#include <string>

namespace ibconv {

/// A command-line conversion that stopped with an error, which the window
/// carries on from.
struct FailedRun {
  /// Where it stopped: reading the script, or writing its conversion.
  enum class Step { kLoad = 1, kSave = 2 };
  Step step = Step::kLoad;
  std::string source;   // the script that was being converted
  std::string target;   // where its conversion was to go
  std::string message;  // the error's text, as the user sees it
};

/// The module's file name, looked for beside the executable and in the
/// install's library folder.
inline constexpr char kWindowModuleFileName[] = "libibconv-window.so";

/// The entry point's symbol. Its name carries the version of WindowLaunch, so
/// a module built against another layout is refused rather than misread.
inline constexpr char kWindowEntryName[] = "ibconv_window_main_v2";

/// What ibconv hands the module: C types only.
struct WindowLaunch {
  int argc = 0;
  char** argv = nullptr;
  // The run the window carries on from: 0 for none, else a FailedRun::Step,
  // with its paths and message.
  int failed_step = 0;
  const char* source = "";
  const char* target = "";
  const char* message = "";
  // Tells the user on standard error that no window could be shown, and why;
  // returns the exit status to end with.
  int (*cannot_open)(void* context, const char* reason) = nullptr;
  void* context = nullptr;
};

/// Shows the window until the user closes it; returns the exit status: 1 when
/// it carried on from a failed run, else 0.
using WindowEntry = int (*)(WindowLaunch* launch);

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_LAUNCH_H_
