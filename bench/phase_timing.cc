// phase_timing SCRIPT OUTPUT: converts SCRIPT into OUTPUT the way the command
// line does (ConvertFile's steps, without its second try), timing each step:
// opening the script, making the temporary file beside OUTPUT, reading,
// rewriting and writing, which go together, giving the file its rights and
// flushing it to disk, and the rename over OUTPUT.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "files/convert_file.h"
#include "files/files.h"
#include "app/message_table.h"
#include "conversion/script_error.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Milliseconds from `start` to `end`.
double Milliseconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

/// Converts `source` into `target`, printing each step's time.
void TimeConversion(const std::string& source, const std::string& target) {
  const Clock::time_point start = Clock::now();
  std::unique_ptr<ibconv::ScriptFile> script = ibconv::SystemFileSystem().OpenScript(source);
  const Clock::time_point opened = Clock::now();
  std::unique_ptr<ibconv::ReplacementFile> out = ibconv::SystemFileSystem().OpenReplacement(target);
  const Clock::time_point producing = Clock::now();
  ibconv::ConvertScript(*script, source, *out);
  const Clock::time_point produced = Clock::now();
  out->Close();
  const Clock::time_point flushed = Clock::now();
  out->Commit();
  const Clock::time_point end = Clock::now();
  std::printf(
      "command line: %.0f ms (open %.1f ms, temporary file %.1f ms, reading, rewriting and writing %.0f ms, "
      "rights and flush to disk %.0f ms, rename %.1f ms)\n",
      Milliseconds(start, end), Milliseconds(start, opened), Milliseconds(opened, producing),
      Milliseconds(producing, produced), Milliseconds(produced, flushed), Milliseconds(flushed, end));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: phase_timing SCRIPT OUTPUT\n");
    return 2;
  }
  try {
    TimeConversion(argv[1], argv[2]);
  } catch (const ibconv::ScriptError& error) {
    std::fprintf(stderr, "phase_timing: %s\n", ibconv::FailureText(error).c_str());
    return 1;
  }
  return 0;
}
