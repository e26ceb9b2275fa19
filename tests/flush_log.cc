// Loaded into a run of ibconv with LD_PRELOAD: before each flush to disk,
// appends the path of the flushed file or folder, one a line, to the file
// named by IBCONV_FLUSH_LOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int fsync(int fd) {
  if (const char* log = std::getenv("IBCONV_FLUSH_LOG")) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out >= 0 && length > 0) {
      path[length] = '\n';
      if (::write(out, path, static_cast<std::size_t>(length) + 1) < 0) {
        // Nothing to be done: the test sees the line missing.
      }
    }
    if (out >= 0) ::close(out);
  }
  static const auto real_fsync = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return real_fsync(fd);
}
