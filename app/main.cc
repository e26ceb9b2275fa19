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

// Gives each of descriptors 0, 1 and 2 that the caller closed (cron, a
// nohup wrapper, `2>&-`) the null device, before anything else is opened:
// else the next file opened, the temporary file of a save say, would take
// its number, and a message meant for standard error would be written into
// the new script. Standard input is opened for writing only and the others
// for reading only, so that using them still fails as on a closed stream:
// --diff, --help and --version into a closed standard output still say so.
// False when the null device cannot be had; then nothing is safe to open.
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
  // Standard error takes each message whole as it is said; standard output,
  // where --diff writes, is gathered into large writes, but for a terminal,
  // which shows each line as it comes.
  ibconv::DescriptorOutput out(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1 ? 0 : 64 << 10);
  ibconv::DescriptorOutput errors(STDERR_FILENO, 0);
  return ibconv::RunProgram(arguments, argc, argv, out, errors);
}
