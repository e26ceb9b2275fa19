#include "conversion/rename_ordering.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>

#include "conversion/file_descriptor.h"

namespace ibconv {
namespace {

/// The next word of `text` (words are separated by single blanks), which is
/// then dropped from it.
std::string_view NextWord(std::string_view& text) {
  const std::size_t blank = text.find(' ');
  const std::string_view word = text.substr(0, blank);
  text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
  return word;
}

/// Whether the comma-separated `options` hold `option`.
bool HasOption(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    if (options.substr(0, comma) == option) return true;
    options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
  }
  return false;
}

}  // namespace

bool OrdersDataBeforeReplacingRename(std::string_view mountinfo, unsigned major, unsigned minor) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  while (!mountinfo.empty()) {
    const std::size_t newline = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, newline);
    mountinfo.remove_prefix(newline == std::string_view::npos ? mountinfo.size() : newline + 1);
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
    NextWord(line);
    NextWord(line);
    if (NextWord(line) != device) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos) continue;
    line.remove_prefix(separator + 3);
    const std::string_view type = NextWord(line);
    NextWord(line);  // the source
    const std::string_view options = NextWord(line);
    // Every mount of a device shares its super options: the first tells.
    return type == "ext4" && !HasOption(options, "noauto_da_alloc") && !HasOption(options, "data=writeback");
  }
  return false;
}

bool OrdersDataBeforeReplacingRename(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const FileDescriptor table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (!table.valid()) return false;
  std::string mountinfo;
  char block[16 << 10];
  for (;;) {
    const ssize_t got = ::read(table.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    mountinfo.append(block, static_cast<std::size_t>(got));
  }
  return OrdersDataBeforeReplacingRename(mountinfo, major(st.st_dev), minor(st.st_dev));
}

}  // namespace ibconv
