// phase_timing SCRIPT OUTPUT: converts SCRIPT into OUTPUT the way ibconv does,
// timing each step: reading the file, splitting it into lines, the rewrite
// pass and the safe save. The save is then repeated into a plain file with no
// flush to disk and no rename, which splits its time into writing and making
// the result durable.
#include <fcntl.h>
#include <unistd.h>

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

/// Writes to a descriptor as the safe save does, without flushing to disk.
class PlainFileSink : public ibconv::ByteSink {
 public:
  explicit PlainFileSink(int fd) : fd_(fd) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written <= 0) throw ibconv::StreamWriteError();
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

 private:
  int fd_;
};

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

    start = Clock::now();
    lines.SaveToFile(target);
    const double save = MillisecondsSince(start);

    const std::string plain = target + ".unflushed";
    start = Clock::now();
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw ibconv::CannotCreateFileError(plain);
    PlainFileSink sink(fd);
    lines.WriteTo(sink);
    ::close(fd);
    const double write = MillisecondsSince(start);
    ::unlink(plain.c_str());

    std::printf("read %.0f ms, split %.0f ms, pass %.0f ms, save %.0f ms (writing %.0f ms, "
                "the flush to disk and the rename the other %.0f ms)\n",
                read, split, pass, save, write, save > write ? save - write : 0.0);
  } catch (const ibconv::ScriptError& error) {
    std::fprintf(stderr, "phase_timing: %s\n", error.what());
    return 1;
  }
  return 0;
}
