// ibconv-window: the window on Linux, which ibconv alone starts (window_opening.h).
#include <unistd.h>

#include "app/window_opening.h"

int main(int argc, char** argv) {
  ibconv::DescriptorOutput errors(STDERR_FILENO, 0);
  return ibconv::RunWindowProgram(argc, argv, errors);
}
