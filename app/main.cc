// ibconv: converts IB 4 database-definition scripts for IB 5.11.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails the write that reaches it, and
  // each output says "Stream write error", rather than ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return ibconv::RunProgram(arguments, argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
