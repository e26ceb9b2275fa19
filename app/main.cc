// ibconv: converts IB 4 database-definition scripts for IB 5.11.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/output_stream.h"
#include "app/program.h"

namespace {

// Gives each of descriptors 0, 1 and 2 the caller closed (`2>&-`) the null
// device, lest a save's temporary file take the number and get the messages.
// Opened the wrong way round, so that using them still fails as on a closed
// stream. False when the null device cannot be had: nothing is safe to open.
bool FillClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, the lower ones being open.
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened != fd) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!FillClosedStandardStreams()) return 2;
  // A file-size limit (ulimit -f) then fails the write that reaches it, and
  // each output says "Stream write error", rather than ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Standard error takes each message whole as it is said; standard output
  // is gathered into large writes, but for a terminal.
  ibconv::DescriptorOutput out(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1 ? 0 : 64 << 10);
  ibconv::DescriptorOutput errors(STDERR_FILENO, 0);
  return ibconv::RunProgram(arguments, argc, argv, out, errors);
}
