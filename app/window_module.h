// The interface between ibconv and its window module, a shared library that
// ibconv loads only when it has to show the window, so that the program itself
// needs no GUI library. Both sides are built from the same tree in one build.
#ifndef IBCONV_APP_WINDOW_MODULE_H_
#define IBCONV_APP_WINDOW_MODULE_H_

#include <functional>
#include <optional>
#include <string>

#include "app/failed_batch_run.h"

namespace ibconv {

/// The module's file name, looked for beside the executable and in the
/// install's library folder.
inline constexpr char kWindowModuleFileName[] = "libibconv-window.so";

/// The entry point's symbol. Its name carries the version of WindowLaunch, so
/// a module built against another layout is refused rather than misread.
inline constexpr char kWindowEntryName[] = "ibconv_window_main_v1";

/// What ibconv hands the module.
struct WindowLaunch {
  int argc = 0;
  char** argv = nullptr;
  // The batch run the window carries on from; none for a plain interactive run.
  std::optional<FailedBatchRun> failed_run;
  // Tells the user on standard error that no window could be shown, and why;
  // returns the exit status to end with.
  std::function<int(const std::string& reason)> cannot_open;
};

/// Shows the window until the user closes it; returns the exit status: 1 when
/// it carried on from a failed batch run, else 0.
using WindowEntry = int (*)(WindowLaunch& launch);

}  // namespace ibconv

#endif  // IBCONV_APP_WINDOW_MODULE_H_
