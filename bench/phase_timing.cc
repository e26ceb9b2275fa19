// phase_timing WAY SCRIPT OUTPUT: converts SCRIPT into OUTPUT one of the two
// ways ibconv does, timing each step. WAY is command-line or window.
// The command line streams the script: reading,
// rewriting and writing it go together, then come the flush to disk and the
// rename over OUTPUT. The window holds the whole list: reading the file,
// splitting it into lines, the rewrite pass and the safe save, whose time is
// split into producing and writing the text and the rest (creating the
// temporary file, the flush and the rename).
#include <chrono>
#include <cstdio>
#include <string>

#include "conversion/file_io.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_error.h"
#include "conversion/script_lines.h"
#include "conversion/stream_rewrite.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Milliseconds since `start`.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Converts the way the command line does, streaming the script.
void TimeCommandLine(const std::string& source, const std::string& target) {
  double converting = 0;
  Clock::time_point start = Clock::now();
  const bool streamed = ibconv::ReplaceFileByRename(target, [&](ibconv::ByteSink& sink) {
    const Clock::time_point reading = Clock::now();
    const bool opened = ibconv::ReadFileInBlocks(source, [&](ibconv::ByteSource& in, std::size_t size) {
      if (!ibconv::RewriteStream(in, sink, size)) throw ibconv::ScriptError("the script holds a NUL byte");
    });
    if (!opened) throw ibconv::ScriptError("the script is no regular file");
    converting = MillisecondsSince(reading);
  });
  if (!streamed) throw ibconv::ScriptError("the output would be written in place");
  const double streaming = MillisecondsSince(start);
  std::printf("command line: %.0f ms (reading, rewriting and writing %.0f ms, the flush to disk and the rename %.0f ms)\n",
              streaming, converting, streaming - converting);
}

/// Converts the way the window does, through the whole list.
void TimeWindow(const std::string& source, const std::string& target) {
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

  std::printf("window: read %.0f ms, split %.0f ms, pass %.0f ms, save %.0f ms (writing %.0f ms, "
              "the flush to disk and the rename %.0f ms)\n",
              read, split, pass, save, write, save - write);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string way = argc == 4 ? argv[1] : "";
  if (way != "command-line" && way != "window") {
    std::fprintf(stderr, "usage: phase_timing command-line|window SCRIPT OUTPUT\n");
    return 2;
  }
  const std::string source = argv[2];
  const std::string target = argv[3];
  try {
    if (way == "command-line") {
      TimeCommandLine(source, target);
    } else {
      TimeWindow(source, target);
    }
  } catch (const ibconv::ScriptError& error) {
    std::fprintf(stderr, "phase_timing: %s\n", error.what());
    return 1;
  }
  return 0;
}
