// phase_timing SCRIPT OUTPUT: converts SCRIPT into OUTPUT the way ibconv does,
// timing each step: reading the file, splitting it into lines, the rewrite
// pass and the safe save, whose time is split into producing and writing the
// text and the rest: creating the temporary file, flushing it to disk and
// renaming it over OUTPUT.
#include <chrono>
#include <cstdio>
#include <string>

#include "conversion/file_io.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_error.h"
#include "conversion/script_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Milliseconds since `start`.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: phase_timing SCRIPT OUTPUT\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];
  try {
    Clock::time_point start = Clock::now();
    ibconv::ByteBuffer text = ibconv::ReadWholeFile(source);
    const double read = MillisecondsSince(start);

    start = Clock::now();
    ibconv::ScriptLines lines;
    lines.SetText(std::move(text));
    const double split = MillisecondsSince(start);

    start = Clock::now();
    ibconv::RewriteForeignKeys(lines);
    const double pass = MillisecondsSince(start);

    // What SaveToFile does, with the writing timed inside it.
    double write = 0;
    start = Clock::now();
    ibconv::WriteFileSafely(target, [&](ibconv::ByteSink& sink) {
      const Clock::time_point writing = Clock::now();
      lines.WriteTo(sink);
      write = MillisecondsSince(writing);
    });
    const double save = MillisecondsSince(start);

    std::printf("read %.0f ms, split %.0f ms, pass %.0f ms, save %.0f ms (writing %.0f ms, "
                "the flush to disk and the rename %.0f ms)\n",
                read, split, pass, save, write, save - write);
  } catch (const ibconv::ScriptError& error) {
    std::fprintf(stderr, "phase_timing: %s\n", error.what());
    return 1;
  }
  return 0;
}
