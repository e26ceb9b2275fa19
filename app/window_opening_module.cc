// The window on Linux, ibconv-window's half: the program that ibconv becomes
// to show the window. It takes what ibconv hands it on its command line
// (window_opening.h), loads the Qt module beside it, and runs the window; Qt
// cannot be unloaded safely, so the module stays loaded for good.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "app/message_table.h"
#include "app/window_opening.h"

namespace ibconv {
namespace {

// Loads the window module beside this program and returns its entry point,
// or sets `reason`.
WindowEntry LoadWindowModule(std::string& reason) {
  const std::string folder = ExecutableFolder();
  const std::string module = folder + '/' + kWindowModuleFileName;
  if (::access(module.c_str(), F_OK) != 0) {
    reason = TextOf(Text::kModuleNotFound, {kWindowModuleFileName, folder});
    return nullptr;
  }
  void* loaded = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (loaded == nullptr) {
    reason = ModuleLoadFailure(::dlerror());
    return nullptr;
  }
  if (void* entry = ::dlsym(loaded, kWindowEntryName)) return reinterpret_cast<WindowEntry>(entry);
  reason = TextOf(Text::kModuleOfAnotherVersion, {module});
  return nullptr;
}

bool IsOneOf(const char* word, std::initializer_list<std::string_view> allowed) {
  for (const std::string_view one : allowed) {
    if (word == one) return true;
  }
  return false;
}

}  // namespace

std::string ModuleLoadFailure(const std::string& loader_error) {
  // "libQt6Widgets.so.6: cannot open shared object file: No such file or directory"
  const bool qt_missing = loader_error.starts_with("libQt6") &&
                          loader_error.find("cannot open shared object file") != std::string::npos;
  return qt_missing ? TextOf(Text::kQtMissing, {loader_error}) : loader_error;
}

int RunWindowProgram(int argc, char** argv, OutputStream& errors) {
  Messages messages(errors);
  if (argc < kQtArguments || std::strcmp(argv[kMarkArgument], kWindowProgramMark) != 0 ||
      !IsOneOf(argv[kFailedStepArgument], {"0", "1", "2"}) || !IsOneOf(argv[kFailedMendsSqlArgument], {"0", "1"})) {
    messages.Say(TextOf(Text::kWindowProgramByHand));
    return 2;
  }
  std::optional<FailedRun> failed;
  if (*argv[kFailedStepArgument] != '0') {
    failed = FailedRun{static_cast<FailedRun::Step>(argv[kFailedStepArgument][0] - '0'), argv[kFailedScriptArgument],
                       argv[kFailedMessageArgument], *argv[kFailedMendsSqlArgument] == '1'};
  }
  WindowLaunch launch = LaunchOfWindow(argc - kQtArguments, argv + kQtArguments, messages, std::move(failed));
  launch.startup_message = argv[kStartupMessageArgument];
  std::string reason;
  const WindowEntry entry = LoadWindowModule(reason);
  return entry != nullptr ? entry(launch) : launch.cannot_open(reason);
}

}  // namespace ibconv
