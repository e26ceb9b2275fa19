// ibconv: converts IB 4 database-definition scripts for IB 5.11.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/output_stream.h"
#include "app/program.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails the write that reaches it, and
  // each output says "Stream write error", rather than ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Standard error takes each message whole as it is said; standard output,
  // where --diff writes, is gathered into large writes, but for a terminal,
  // which shows each line as it comes.
  ibconv::DescriptorOutput out(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1 ? 0 : 64 << 10);
  ibconv::DescriptorOutput errors(STDERR_FILENO, 0);
  return ibconv::RunProgram(arguments, argc, argv, out, errors, ::isatty(STDERR_FILENO) == 1);
}
