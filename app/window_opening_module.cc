// The window on Linux, ibconv-window's half (window_opening.h). Qt cannot be
// unloaded safely, so the module stays loaded for good.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "app/message_table.h"
#include "app/window_opening.h"

namespace ibconv {
namespace {

// Each failure before the entry call ends in `cannot_open`, whose result becomes the exit status:
// 2, or 1 when the launch carries a failed run.
int RunWindowModule(const WindowLaunch& launch) {
  const std::string folder = ExecutableFolder();
  const std::string module = folder + '/' + kWindowModuleFileName;
  if (::access(module.c_str(), F_OK) != 0) {
    return launch.cannot_open(TextOf(Text::kModuleNotFound, {kWindowModuleFileName, folder}));
  }
  // RTLD_NOW resolves the module's functions here, so an unresolved one is reported as a load
  // failure instead of ending the process once the window is up.
  void* loaded = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) return launch.cannot_open(ModuleLoadFailure(::dlerror()));
  void* entry = ::dlsym(loaded, kWindowEntryName);
  if (entry == nullptr) return launch.cannot_open(TextOf(Text::kModuleOfAnotherVersion, {module}));
  return reinterpret_cast<WindowEntry>(entry)(launch);
}

// Whether `word` is one character of `allowed`.
bool IsOneOf(const char* word, std::string_view allowed) {
  // Without the length test, "12" would pass on its first character.
  return std::strlen(word) == 1 && allowed.find(*word) != std::string_view::npos;
}

}  // namespace

// Both tests must hold: "libQt6Gui.so.6: version `Qt_6.4' not found" names Qt, but comes back
// unchanged.
std::string ModuleLoadFailure(const std::string& loader_error) {
  // "libQt6Widgets.so.6: cannot open shared object file: No such file or directory"
  const bool qt_missing = loader_error.starts_with("libQt6") &&
                          loader_error.find("cannot open shared object file") != std::string::npos;
  return qt_missing ? TextOf(Text::kQtMissing, {loader_error}) : loader_error;
}

int RunWindowProgram(int argc, char** argv, OutputStream& errors) {
  Messages messages(errors);
  // The count is tested first: an argc of at least 7 puts words 1 to 6 within argv.
  if (argc < kQtArguments || std::strcmp(argv[kMarkArgument], kWindowProgramMark) != 0 ||
      !IsOneOf(argv[kFailedStepArgument], "012") || !IsOneOf(argv[kFailedMendsSqlArgument], "01")) {
    messages.Say(TextOf(Text::kWindowProgramByHand));
    return 2;
  }
  std::optional<FailedRun> failed;
  if (*argv[kFailedStepArgument] != '0') {
    failed = FailedRun{static_cast<FailedRun::Step>(argv[kFailedStepArgument][0] - '0'), argv[kFailedScriptArgument],
                       argv[kFailedMessageArgument], *argv[kFailedMendsSqlArgument] == '1'};
  }
  // The launch's callbacks hold `messages` by reference, so it must outlive the window. With argc
  // 9, Qt gets the last 2 words.
  WindowLaunch launch = LaunchOfWindow(argc - kQtArguments, argv + kQtArguments, messages, std::move(failed));
  launch.startup_message = argv[kStartupMessageArgument];
  return RunWindowModule(launch);
}

}  // namespace ibconv
