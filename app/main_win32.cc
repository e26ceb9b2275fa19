// ibconv.exe: converts IB 4 database-definition scripts for IB 5.11.
// Windows hands the arguments over as UTF-16 (wmain), whatever the ANSI code
// page: a name such as café.sql arrives whole, never as a lookalike.
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/output_stream.h"
#include "app/program.h"
#include "files/utf16_win32.h"

namespace {

// Ctrl+C, Ctrl+Break or the console's closing end the run with the status
// Windows gives it; Wine's own default ends it with 0, which reads as a
// conversion done or a script with nothing to change. A save under way
// removes its temporary file first, by a handler of its own.
BOOL WINAPI EndAsInterrupted(DWORD /*event*/) { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace

int wmain(int argc, wchar_t** wide_argv) {
  ::SetConsoleCtrlHandler(EndAsInterrupted, TRUE);
  std::vector<std::string> all;
  for (int i = 0; i < argc; ++i) all.push_back(ibconv::Utf8FromUtf16(wide_argv[i]));
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::vector<std::string> arguments(all.begin() + (argc > 0 ? 1 : 0), all.end());

  ibconv::ConsoleOutput out_buffer(STD_OUTPUT_HANDLE);
  ibconv::ConsoleOutput error_buffer(STD_ERROR_HANDLE);
  std::ostream out(&out_buffer);
  std::ostream errors(&error_buffer);
  errors << std::unitbuf;
  const int status =
      ibconv::RunProgram(arguments, argc, argv.data(), out, errors);
  out.flush();
  return status;
}
