#include "app/diff_mode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/command_line.h"
#include "conversion/conversion_diff.h"
#include "conversion/file_io.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// A sink writing to a stream.
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Write(const char* data, std::size_t size) override {
    if (!out_.write(data, static_cast<std::streamsize>(size))) throw StreamWriteError();
  }

 private:
  std::ostream& out_;
};

/// Hands out a whole loaded script.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(const ByteBuffer& buffer) : rest_(buffer.data(), buffer.size()) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t size = std::min(room, rest_.size());
    if (size > 0) std::memcpy(into, rest_.data(), size);
    rest_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view rest_;
};

}  // namespace

int RunDiff(const std::string& script, std::ostream& out, std::ostream& errors) {
  if (script.empty()) {
    errors << "ibconv: --diff needs a SCRIPT\n" << UsageText();
    return 2;
  }
  try {
    StreamSink sink(out);
    ConversionSummary summary;
    const bool streamed = ReadFileInBlocks(script, [&](ByteSource& in, std::size_t size) {
      summary = WriteConversionDiff(in, size, script, sink);
    });
    if (!streamed) {
      // No regular file (a FIFO, a device): read whole, as a conversion
      // reads it, which also says why one cannot be opened.
      const ByteBuffer whole = ReadWholeFile(script);
      BufferSource in(whole);
      summary = WriteConversionDiff(in, whole.size(), script, sink);
    }
    if (!out.flush()) throw StreamWriteError();
    return summary.ChangesAnything() ? 1 : 0;
  } catch (const ScriptError& error) {
    errors << "ibconv: " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    errors << "ibconv: out of memory\n";
  }
  return 2;
}

}  // namespace ibconv
