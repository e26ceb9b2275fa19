#include "app/diff_mode.h"

#include <new>

#include "app/command_line.h"
#include "conversion/conversion_diff.h"
#include "files/files.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// A sink writing to a stream.
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Write(const char* data, std::size_t size) override {
    if (!out_.write(data, static_cast<std::streamsize>(size))) throw ScriptError(ScriptError::kWriteFailed);
  }

 private:
  std::ostream& out_;
};

}  // namespace

int RunDiff(const std::string& script, std::ostream& out, std::ostream& errors) {
  if (script.empty()) {
    errors << "ibconv: --diff needs a SCRIPT\n" << UsageText();
    return 2;
  }
  try {
    // A diff appended to its own script would read itself without end.
    if (OutputIsScript("/dev/stdout", script)) throw ScriptError(ScriptError::kSameFile, script);
    StreamSink sink(out);
    ConversionSummary summary;
    OpenScript(script)->Read([&](ByteSource& in, std::size_t size) {
      summary = WriteConversionDiff(in, size, script, sink);
    });
    if (!out.flush()) throw ScriptError(ScriptError::kWriteFailed);
    return summary.ChangesAnything() ? 1 : 0;
  } catch (const ScriptError& error) {
    errors << "ibconv: " << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    errors << "ibconv: out of memory\n";
  }
  return 2;
}

}  // namespace ibconv
