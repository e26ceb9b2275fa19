#include "files/rename_ordering.h"

#include <string>

namespace ibconv {
namespace {

/// Cuts `text` after the first `delimiter` (or at its end), returning the part before the delimiter.
std::string_view TakeUntil(std::string_view& text, char delimiter) {
  const std::size_t at = text.find(delimiter);
  const std::string_view part = text.substr(0, at);
  text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  return part;
}

bool HasOption(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    if (TakeUntil(options, ',') == option) return true;
  }
  return false;
}

}  // namespace

bool OrdersDataBeforeReplacingRename(std::string_view mountinfo, unsigned major, unsigned minor) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  while (!mountinfo.empty()) {
    std::string_view line = TakeUntil(mountinfo, '\n');
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
    TakeUntil(line, ' ');
    TakeUntil(line, ' ');
    if (TakeUntil(line, ' ') != device) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos) continue;
    line.remove_prefix(separator + 3);
    const std::string_view type = TakeUntil(line, ' ');
    TakeUntil(line, ' ');  // the source
    const std::string_view options = TakeUntil(line, ' ');
    // Every mount of a device shares its super options: the first tells.
    return type == "ext4" && !HasOption(options, "noauto_da_alloc") && !HasOption(options, "data=writeback");
  }
  return false;
}

}  // namespace ibconv
