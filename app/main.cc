// ibconv: converts IB 4 database-definition scripts for IB 5.11.
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return ibconv::RunProgram(arguments, argc, argv, std::cout, std::cerr);
}
