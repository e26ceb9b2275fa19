// The window on Linux, ibconv's half: ibconv, linked statically so that a
// batch run loads no shared library, becomes ibconv-window (execv) to show it.
#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "app/window_opening.h"
#include "app/message_table.h"
#include "files/file_system.h"

namespace ibconv {

std::string WhyNoDisplay(const std::function<const char*(const char* name)>& getenv) {
  const auto is_set = [&getenv](const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
  };
  const bool x11 = is_set("DISPLAY");
  const bool wayland = is_set("WAYLAND_DISPLAY");
  const char* platforms = getenv("QT_QPA_PLATFORM");
  if (platforms == nullptr || *platforms == '\0') {
    if (x11 || wayland) return {};
    return TextOf(Text::kNoDisplay);
  }
  // A list such as "wayland;xcb", tried in order; an entry may carry options after ':'.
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

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

std::vector<std::string> WindowProgramCandidates(const std::string& executable_folder) {
  std::vector<std::string> candidates;
  if (!executable_folder.empty()) {
    candidates.push_back(executable_folder + '/' + kWindowProgramFileName);
#ifdef IBCONV_MODULE_DIR_FROM_BINDIR
    candidates.push_back(executable_folder + "/" IBCONV_MODULE_DIR_FROM_BINDIR "/" +
                         kWindowProgramFileName);
#endif
  }
#ifdef IBCONV_MODULE_DIR
  candidates.push_back(IBCONV_MODULE_DIR "/" + std::string(kWindowProgramFileName));
#endif
  return candidates;
}

std::string WhyNoWindow() { return WhyNoDisplay(std::getenv); }

int ShowWindow(const WindowLaunch& launch) {
  const FailedRun failed = launch.failed_run.value_or(FailedRun{});
  const std::string step = std::to_string(launch.failed_run ? failed.step : 0);
  std::vector<const char*> words = {nullptr, kWindowProgramMark, launch.startup_message.c_str(), step.c_str(),
                                    failed.source.c_str(), failed.message.c_str(), failed.mends_sql ? "1" : "0"};
  words.insert(words.end(), launch.argv, launch.argv + launch.argc);
  words.push_back(nullptr);
  std::string looked_in;
  for (const std::string& candidate : WindowProgramCandidates(ExecutableFolder())) {
    words[0] = candidate.c_str();
    // The environment goes as it is: the display, Qt's settings, the locale.
    ::execv(candidate.c_str(), const_cast<char* const*>(words.data()));
    if (errno != ENOENT) return launch.cannot_open(candidate + ": " + SystemReason(errno));
    if (!looked_in.empty()) looked_in += ", ";
    looked_in += candidate.substr(0, candidate.rfind('/'));
  }
  return launch.cannot_open(TextOf(Text::kModuleNotFound, {kWindowProgramFileName, looked_in}));
}

void ShowWhereNoConsole(const std::string&) {}

void ShowFindingsWhereNoConsole(const FindingList&) {}

}  // namespace ibconv
