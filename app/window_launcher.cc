#include "app/window_launcher.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/batch_mode.h"
#include "app/findings_report.h"
#include "window/window_launch.h"

namespace ibconv {
namespace {

// Tells the user what became of a first argument that named no script.
void ExplainIgnoredArgument(const LaunchPlan& plan, std::ostream& errors) {
  if (plan.ignored_argument.empty()) return;
  const char* what = plan.ignored_argument_kind == PathKind::kFolder
                         ? "is a folder, not a script"
                         : "no such file";
  errors << "ibconv: " << plan.ignored_argument << ": " << what << '\n';
}

// True when `name` is set to something.
bool IsSet(const EnvironmentReader& getenv, const char* name) {
  const char* value = getenv(name);
  return value != nullptr && *value != '\0';
}

// The folder holding the running executable; empty when it cannot be told.
std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// Loads the window module and returns its entry point, or sets `reason`.
WindowEntry LoadWindowModule(std::string& reason) {
  std::string looked_in;
  for (const std::string& candidate : WindowModuleCandidates(ExecutableFolder())) {
    if (::access(candidate.c_str(), F_OK) != 0) {
      looked_in += (looked_in.empty() ? "" : ", ") + candidate.substr(0, candidate.rfind('/'));
      continue;
    }
    // Qt cannot be unloaded safely, so the module stays loaded for good.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = ::dlerror();
      return nullptr;
    }
    if (void* entry = ::dlsym(module, kWindowEntryName)) {
      return reinterpret_cast<WindowEntry>(entry);
    }
    reason = candidate + " is not this version's window module";
    return nullptr;
  }
  reason = std::string(kWindowModuleFileName) + " not found in " + looked_in;
  return nullptr;
}

// Says that no window could be shown, and why; returns the exit status.
using CannotOpen = std::function<int(const std::string& reason)>;

extern "C" int CallCannotOpen(void* context, const char* reason) {
  return (*static_cast<const CannotOpen*>(context))(reason);
}

// Shows the window for `launch`, or calls `cannot_open` with the reason.
int RunWindow(WindowLaunch& launch, const CannotOpen& cannot_open) {
  const std::string no_display = WhyNoDisplay(std::getenv);
  if (!no_display.empty()) return cannot_open(no_display);
  std::string reason;
  const WindowEntry entry = LoadWindowModule(reason);
  if (entry == nullptr) return cannot_open(reason);
  launch.cannot_open = CallCannotOpen;
  launch.context = const_cast<CannotOpen*>(&cannot_open);
  return entry(&launch);
}

}  // namespace

std::string WhyNoDisplay(const EnvironmentReader& getenv) {
  const bool x11 = IsSet(getenv, "DISPLAY");
  const bool wayland = IsSet(getenv, "WAYLAND_DISPLAY");
  const char* platforms = getenv("QT_QPA_PLATFORM");
  if (platforms == nullptr || *platforms == '\0') {
    if (x11 || wayland) return {};
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  // A list such as "wayland;xcb"; each entry may carry options after a colon.
  std::string_view rest(platforms);
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    rest.remove_prefix(entry.size() == rest.size() ? rest.size() : entry.size() + 1);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name.empty()) continue;
    if (name == "xcb" ? x11 : name.starts_with("wayland") ? wayland : true) return {};
  }
  return std::string("no display for QT_QPA_PLATFORM=") + platforms;
}

std::vector<std::string> WindowModuleCandidates(const std::string& executable_folder) {
  std::vector<std::string> candidates;
  if (!executable_folder.empty()) {
    candidates.push_back(executable_folder + '/' + kWindowModuleFileName);
#ifdef IBCONV_MODULE_DIR_FROM_BINDIR
    candidates.push_back(executable_folder + "/" IBCONV_MODULE_DIR_FROM_BINDIR "/" +
                         kWindowModuleFileName);
#endif
  }
#ifdef IBCONV_MODULE_DIR
  candidates.push_back(IBCONV_MODULE_DIR "/" + std::string(kWindowModuleFileName));
#endif
  return candidates;
}

int OpenWindow(const LaunchPlan& plan, int argc, char** argv, std::ostream& errors) {
  WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  const CannotOpen cannot_open = [&plan, &errors](const std::string& reason) {
    ExplainIgnoredArgument(plan, errors);
    errors << "ibconv: cannot open the window: " << reason << '\n' << UsageText();
    errors.flush();
    return 2;
  };
  return RunWindow(launch, cannot_open);
}

int ConvertOrCarryOnInWindow(const LaunchPlan& plan, int argc, char** argv, std::ostream& errors) {
  FindingList findings;
  const std::optional<FailedRun> failed = TryBatchRun(plan.source, plan.target, &findings);
  if (!failed) {
    ReportFindings(plan.source, findings, errors);
    return 0;
  }
  errors << "ibconv: " << failed->message << '\n';
  errors.flush();
  WindowLaunch launch;
  launch.argc = argc;
  launch.argv = argv;
  launch.failed_step = static_cast<int>(failed->step);
  launch.source = failed->source.c_str();
  launch.target = failed->target.c_str();
  launch.message = failed->message.c_str();
  // The failure is reported already; only a window that should have opened
  // and could not is worth a word more.
  const CannotOpen cannot_open = [&errors](const std::string& reason) {
    if (WhyNoDisplay(std::getenv).empty()) {
      errors << "ibconv: cannot open the window: " << reason << '\n';
      errors.flush();
    }
    return 1;
  };
  return RunWindow(launch, cannot_open);
}

}  // namespace ibconv
