// Running the built ibconv program from a test, with no shell in between.
#ifndef IBCONV_TESTS_RUN_IBCONV_H_
#define IBCONV_TESTS_RUN_IBCONV_H_

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <termios.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef IBCONV_EXECUTABLE
#error "IBCONV_EXECUTABLE must name the built ibconv"
#endif

namespace ibconv {

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  // The most memory the run held (resident set size). The kernel counts what
  // the test process held at the fork in it too.
  long peak_memory_kb = 0;
};

#ifdef IBCONV_VERSION
// What --version prints: the version, the copyright and the licence.
inline constexpr char kVersionText[] = "ibconv " IBCONV_VERSION "\nCopyright the ibconv authors\nLicense: MIT\n";
#endif

struct RunOptions {
  rlim_t file_size_limit = RLIM_INFINITY;  // the run's RLIMIT_FSIZE
  bool file_size_signal_ignored = true;    // with the limit: SIGXFSZ ignored, or left at its default
  // When set, the run is made as this user and group, with no other groups.
  std::optional<uid_t> user;
  std::string working_directory;           // empty: the test's own
  std::string input_file = "/dev/null";    // the run's standard input
  std::string output_file;                 // its standard output, appended to; empty: RunResult::out
  bool errors_on_terminal = false;         // standard error on a terminal (a pseudo-terminal, raw)
  std::string program = IBCONV_EXECUTABLE;  // a copy of ibconv elsewhere, say
  // Variables set for the run, after the display ones are taken away.
  std::vector<std::pair<std::string, std::string>> environment;
  // When set, the child asks to be traced and stops just before it starts
  // ibconv; this then runs in the test as its tracer (see paused_run.h) and
  // returns the child's wait status if it saw the child end.
  std::function<std::optional<int>(pid_t child)> tracer;
};

/// A started run of ibconv; Finish() collects it.
struct StartedRun {
  pid_t child = -1;
  int out_fd = -1;
  int err_fd = -1;
};

/// The whole of what can be read from `fd`.
inline std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

/// Opens a pseudo-terminal in raw mode (no CR added to a newline); its
/// controlling side in `controller`, the terminal itself in `terminal`.
inline bool OpenRawTerminal(int& controller, int& terminal) {
  controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return false;
  terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
  struct termios mode;
  if (terminal < 0 || ::tcgetattr(terminal, &mode) != 0) return false;
  ::cfmakeraw(&mode);
  return ::tcsetattr(terminal, TCSANOW, &mode) == 0;
}

/// Starts ibconv with `arguments`, without a display so that nothing can open
/// a window, and with standard input at /dev/null unless told.
inline StartedRun StartIbconv(const std::vector<std::string>& arguments,
                              const RunOptions& options = {}) {
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  int terminal = -1;
  if (options.errors_on_terminal) {
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    if (!OpenRawTerminal(err_pipe[0], terminal)) return {};
    err_pipe[1] = terminal;
  }
  pid_t child = ::fork();
  if (child == 0) {
    if (!options.output_file.empty()) {
      ::close(out_pipe[1]);
      out_pipe[1] = ::open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int input = ::open(options.input_file.c_str(), O_RDONLY);
    ::dup2(input, 0);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    if (options.file_size_limit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, options.file_size_signal_ignored ? SIG_IGN : SIG_DFL);
      struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
                         ::setuid(*options.user) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv = {const_cast<char*>(options.program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (options.tracer) {
      ::ptrace(PTRACE_TRACEME, 0, 0, 0);
      ::raise(SIGSTOP);
    }
    ::execv(options.program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  return StartedRun{child, out_pipe[0], err_pipe[0]};
}

/// Waits for a started run to end and returns what it did.
inline RunResult FinishIbconv(const StartedRun& run,
                              std::optional<int> wait_status = std::nullopt) {
  RunResult result;
  result.out = ReadAll(run.out_fd);  // small outputs: no risk of both pipes filling
  // A terminal's controlling side reads until the terminal has no one left
  // (EIO); the run still holds it until it ends.
  result.err = ReadAll(run.err_fd);
  ::close(run.out_fd);
  ::close(run.err_fd);
  int status = wait_status.value_or(0);
  if (!wait_status) {
    // wait4 rather than getrusage(RUSAGE_CHILDREN): the peak of this child
    // alone, not of every child the test has waited for.
    struct rusage usage = {};
    if (run.child > 0) ::wait4(run.child, &status, 0, &usage);
    result.peak_memory_kb = usage.ru_maxrss;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

/// Runs ibconv with `arguments` to its end.
inline RunResult RunIbconv(const std::vector<std::string>& arguments, RunOptions options = {}) {
  StartedRun run = StartIbconv(arguments, options);
  std::optional<int> wait_status;
  if (options.tracer && run.child > 0) wait_status = options.tracer(run.child);
  return FinishIbconv(run, wait_status);
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_RUN_IBCONV_H_
