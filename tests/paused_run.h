// Pausing a run of ibconv at a chosen moment of its work on one file, to change
// files under it while it waits there: a repeatable stand-in for another
// program that edits, moves or deletes them at just that moment.
//
// The run is traced through its system calls (ptrace), and set free, untraced,
// as soon as the change is made.
#ifndef IBCONV_TESTS_PAUSED_RUN_H_
#define IBCONV_TESTS_PAUSED_RUN_H_

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ibconv {

/// A moment in ibconv's work on one file.
enum class FileMoment {
  kOpened,      // the file has just been opened
  kPartlyRead,  // the first read (or mapping) of the file has just brought data
  kClosed,      // the file has just been closed
  kOutputWritten,  // while the file is open, the output's temporary file has just been written to
  kReplacing,  // the complete output is about to be renamed or swapped into place
};

/// The text at `address` in the memory of the stopped process `pid`.
inline std::string ReadStringOf(pid_t pid, std::uint64_t address) {
  std::string text;
  constexpr std::uint64_t kPage = 4096;
  while (text.size() < 2 * kPage) {
    // Never past a page end, so as not to run into memory that is not there.
    const std::uint64_t at = address + text.size();
    char chunk[kPage];
    iovec local = {chunk, static_cast<std::size_t>(kPage - at % kPage)};
    iovec remote = {reinterpret_cast<void*>(at), local.iov_len};
    ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\0') return text;
      text += chunk[i];
    }
  }
  return text;
}

/// Traces `child`, which has asked to be traced and stopped itself before
/// starting ibconv, until `moment` comes for the file opened as `path`; there
/// runs `action` and lets the child go on untraced. Returns the child's wait
/// status if it ended before that moment (then `action` never ran).
inline std::optional<int> PauseAt(pid_t child, const std::string& path, FileMoment moment,
                                  const std::function<void()>& action) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return status;
  ::ptrace(PTRACE_SETOPTIONS, child, 0,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  std::uint64_t number = 0;
  std::uint64_t args[6] = {};
  long long fd = -1;  // the file's descriptor while it is open
  long long output_fd = -1;  // the temporary file's, once made (its name holds ".ibconv-")
  int pass_signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, 0, pass_signal);
    pass_signal = 0;
    if (::waitpid(child, &status, 0) != child) return status;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // The stop after exec is the tracer's own; any other signal is the child's.
      if (status >> 16 != PTRACE_EVENT_EXEC) pass_signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info = {};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      number = info.entry.nr;
      for (int i = 0; i < 6; ++i) args[i] = info.entry.args[i];
      // The call has not run yet: what the action does comes just before it.
      const std::uint64_t renamed = number == SYS_rename ? args[0] : args[1];
      const std::uint64_t renamed_to = number == SYS_rename ? args[1] : args[3];
      // From one temporary name to another is the check, made before the
      // writing, that the folder allows renaming: not the replacing.
      if (moment == FileMoment::kReplacing &&
          (number == SYS_rename || number == SYS_renameat || number == SYS_renameat2) &&
          ReadStringOf(child, renamed).find(".ibconv-") != std::string::npos &&
          ReadStringOf(child, renamed_to).find(".ibconv-") == std::string::npos) {
        action();
        ::ptrace(PTRACE_DETACH, child, 0, 0);
        return std::nullopt;
      }
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_EXIT || info.exit.is_error) continue;
    const long long result = info.exit.rval;
    bool arrived = false;
    if (number == SYS_openat && fd < 0 && ReadStringOf(child, args[1]) == path) {
      fd = result;
      arrived = moment == FileMoment::kOpened;
    } else if (number == SYS_openat && ReadStringOf(child, args[1]).find(".ibconv-") != std::string::npos) {
      output_fd = result;
    } else if (fd >= 0 && (number == SYS_read || number == SYS_pread64 || number == SYS_readv) &&
               static_cast<long long>(args[0]) == fd && result > 0) {
      arrived = moment == FileMoment::kPartlyRead;
    } else if (fd >= 0 && number == SYS_mmap && static_cast<long long>(args[4]) == fd) {
      arrived = moment == FileMoment::kPartlyRead;
    } else if (fd >= 0 && (number == SYS_write || number == SYS_pwrite64 || number == SYS_writev) &&
               static_cast<long long>(args[0]) == output_fd) {
      arrived = moment == FileMoment::kOutputWritten;
    } else if (fd >= 0 && number == SYS_close && static_cast<long long>(args[0]) == fd) {
      fd = -1;
      arrived = moment == FileMoment::kClosed;
    }
    if (arrived) {
      action();
      ::ptrace(PTRACE_DETACH, child, 0, 0);
      return std::nullopt;
    }
  }
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_PAUSED_RUN_H_
