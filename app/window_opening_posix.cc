// The window on Linux: a Qt module of its own, loaded only when it is shown.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "app/window_opening.h"
#include "app/message_table.h"

namespace ibconv {
namespace {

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
      if (!looked_in.empty()) looked_in += ", ";
      looked_in += candidate.substr(0, candidate.rfind('/'));
      continue;
    }
    // Qt cannot be unloaded safely, so the module stays loaded for good.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      reason = ModuleLoadFailure(::dlerror());
      return nullptr;
    }
    if (void* entry = ::dlsym(module, kWindowEntryName)) {
      return reinterpret_cast<WindowEntry>(entry);
    }
    reason = TextOf(Text::kModuleOfAnotherVersion, {candidate});
    return nullptr;
  }
  reason = TextOf(Text::kModuleNotFound, {kWindowModuleFileName, looked_in});
  return nullptr;
}

}  // namespace

std::string WhyNoDisplay(const EnvironmentReader& getenv) {
  const bool x11 = IsSet(getenv, "DISPLAY");
  const bool wayland = IsSet(getenv, "WAYLAND_DISPLAY");
  const char* platforms = getenv("QT_QPA_PLATFORM");
  if (platforms == nullptr || *platforms == '\0') {
    if (x11 || wayland) return {};
    return TextOf(Text::kNoDisplay);
  }
  // A list such as "wayland;xcb", tried in order; each entry may carry
  // options after a colon.
  std::string_view rest(platforms);
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    rest.remove_prefix(entry.size() == rest.size() ? rest.size() : entry.size() + 1);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name.empty() || (name == "xcb" && !x11) || (name.starts_with("wayland") && !wayland)) continue;
    // Qt starts these anywhere, and shows nothing: a window there would wait
    // for a user who cannot see it.
    if (name == "offscreen" || name == "minimal") break;
    return {};
  }
  return TextOf(Text::kNoDisplayFor, {platforms});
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

std::string ModuleLoadFailure(const std::string& loader_error) {
  // "libQt6Widgets.so.6: cannot open shared object file: No such file or directory"
  const bool qt_missing = loader_error.starts_with("libQt6") &&
                          loader_error.find("cannot open shared object file") != std::string::npos;
  return qt_missing ? TextOf(Text::kQtMissing, {loader_error}) : loader_error;
}

std::string WhyNoWindow() { return WhyNoDisplay(std::getenv); }

int ShowWindow(const WindowOpening& opening) {
  std::string reason;
  const WindowEntry entry = LoadWindowModule(reason);
  if (entry == nullptr) return opening.CannotOpen(reason);
  return entry(&opening);
}

void ShowWhereNoConsole(const std::string&) {}

void ShowFindingsWhereNoConsole(const FindingList&) {}

}  // namespace ibconv
