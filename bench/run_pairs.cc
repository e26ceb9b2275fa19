// run_pairs [-n PAIRS] [--warmup N] [--settle SECONDS] [--log FILE] A B: runs
// the commands A and B in turn, PAIRS times after N warm-up pairs, each as a
// whole process timed by the wall clock from its start to its end, and prints
// the ratios A/B pair by pair as one line:
//   MEDIAN MIN MAX Q1 Q3 A_MEDIAN_S B_MEDIAN_S
// A pair's two runs are next to each other, so a drift in the machine's speed
// touches both alike; every other pair runs B first. A command without shell
// syntax is split into words and started directly, so a small run's time is
// not mostly a shell's; any other goes through /bin/sh -c. Standard input is
// /dev/null, standard output too, standard error goes to FILE (appended;
// /dev/null without --log). With --settle, each run waits after a sync, so
// that none pays for writing back another's output. A run that exits with a
// status other than 0 stops it all with status 1.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/quantile.h"

using ibconv::bench::Quantile;

namespace {

/// The words to start `command` with: its own where it has no shell syntax.
std::vector<std::string> Words(const std::string& command) {
  if (command.find_first_of("|&;<>()$`\\\"'*?[#~=") == std::string::npos) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = command.find_first_not_of(" \t\n", at)) != std::string::npos) {
      const std::size_t end = command.find_first_of(" \t\n", at);
      words.push_back(command.substr(at, end - at));
      at = end;
    }
    if (!words.empty()) return words;
  }
  return {"/bin/sh", "-c", command};
}

double Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Runs `words` once and returns its wall time in seconds; exits when it
/// cannot be started or ends other than with status 0.
double TimeOnce(const std::vector<std::string>& words, const std::string& shown, int log_fd) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Started as a shell starts a command: fork, then exec.
  const double start = Now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(log_fd, 2) < 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (child < 0) {
    std::fprintf(stderr, "run_pairs: cannot start %s: %s\n", shown.c_str(), std::strerror(errno));
    std::exit(1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  const double end = Now();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "run_pairs: cannot start %s\n", shown.c_str());
    std::exit(1);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "run_pairs: %s ended with status %d\n", shown.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::exit(1);
  }
  return end - start;
}

int Usage() {
  std::fprintf(stderr, "usage: run_pairs [-n PAIRS] [--warmup N] [--settle SECONDS] [--log FILE] 'COMMAND A' 'COMMAND B'\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 20;
  int warmup = 1;
  double settle = 0;
  const char* log = "/dev/null";
  int at = 1;
  for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
    const std::string option = argv[at];
    if (option == "-n") {
      pairs = std::atoi(argv[at + 1]);
    } else if (option == "--warmup") {
      warmup = std::atoi(argv[at + 1]);
    } else if (option == "--settle") {
      settle = std::atof(argv[at + 1]);
    } else if (option == "--log") {
      log = argv[at + 1];
    } else {
      return Usage();
    }
  }
  if (argc - at != 2 || pairs < 1 || warmup < 0 || settle < 0) return Usage();
  const std::string commands[2] = {argv[at], argv[at + 1]};
  const std::vector<std::string> words[2] = {Words(commands[0]), Words(commands[1])};
  const int log_fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) {
    std::perror(log);
    return 1;
  }
  std::vector<double> ratios, times[2];
  for (int pair = -warmup; pair < pairs; ++pair) {
    double seconds[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (pair & 1) != 0 ? 1 - turn : turn;
      if (settle > 0) {
        ::sync();
        ::usleep(static_cast<useconds_t>(settle * 1e6));
      }
      seconds[which] = TimeOnce(words[which], commands[which], log_fd);
    }
    if (pair < 0) continue;
    ratios.push_back(seconds[0] / seconds[1]);
    times[0].push_back(seconds[0]);
    times[1].push_back(seconds[1]);
  }
  std::printf("%.4f %.4f %.4f %.4f %.4f %.6f %.6f\n", Quantile(ratios, 0.5), Quantile(ratios, 0), Quantile(ratios, 1),
              Quantile(ratios, 0.25), Quantile(ratios, 0.75), Quantile(times[0], 0.5), Quantile(times[1], 0.5));
  return 0;
}
