// What a save flushes to disk, seen from the built ibconv: a new output file
// is flushed, and its folder after the rename; a file replaced on a file
// system that writes a replacing file's data before the rename (ext4 in its
// usual modes) is not, and anywhere else it is.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "files/rename_ordering.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

// Traces `child` (stopped before it starts ibconv) to its end, adding to
// `flushed` the path of each file or folder it flushes to disk, one a line;
// returns its wait status. Traced rather than preloaded: ibconv is static.
std::optional<int> LogFlushes(pid_t child, std::string& flushed) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return status;
  ::ptrace(PTRACE_SETOPTIONS, child, 0, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int pass_signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, 0, pass_signal);
    pass_signal = 0;
    if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) return status;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (status >> 16 != PTRACE_EVENT_EXEC) pass_signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info = {};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_fsync) continue;
    char path[4096];
    const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(info.entry.args[0]);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    if (length > 0) flushed += std::string(path, static_cast<std::size_t>(length)) + "\n";
  }
}

TEST(FlushTest, NewFilesAreFlushedAndReplacedOnesWhereTheFileSystemDoesNotOrderThem) {
  TempFolder folder;
  const std::string script = "foreign key F (A) references T (B)\nrestrict\n";
  struct stat st;
  ASSERT_EQ(::stat(folder.path().c_str(), &st), 0);
  const bool ordered =
      OrdersDataBeforeReplacingRename(ReadBytes("/proc/self/mountinfo"), major(st.st_dev), minor(st.st_dev));
  std::printf("the test folder's file system %s a replacing file's data before the rename\n",
              ordered ? "writes" : "does not write");
  // The temporary file beside the output, then the folder.
  const std::string flushed_both = "temporary file\n" + folder.path() + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool replaces;
  };
  const Case cases[] = {
      {"a new output", {folder / "db.sql", folder / "new.sql"}, false},
      {"an output replaced", {folder / "db.sql", folder / "old.sql"}, true},
      {"a script converted in place", {folder / "db.sql"}, true},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "db.sql", script);
    WriteBytes(folder / "old.sql", "an older output\r\n");
    ::unlink((folder / "new.sql").c_str());
    std::string log;
    RunOptions options;
    options.tracer = [&log](pid_t child) { return LogFlushes(child, log); };
#ifdef IBCONV_UNDER_SANITIZER
    options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});  // LeakSanitizer cannot run under ptrace
#endif
    RunResult run = RunIbconv(c.arguments, options);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    // Temporary files have random names: each is told by where it stands.
    std::string flushed;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      flushed += (line.rfind(folder.path() + "/.", 0) == 0 && line.find(".ibconv-") != std::string::npos
                      ? "temporary file"
                      : line) +
                 "\n";
    }
    EXPECT_EQ(flushed, c.replaces && ordered ? "" : flushed_both) << c.name;
  }
}

}  // namespace
}  // namespace ibconv
