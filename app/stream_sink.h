// The conversion's output into the shell's stream: standard output.
#ifndef IBCONV_APP_STREAM_SINK_H_
#define IBCONV_APP_STREAM_SINK_H_

#include "app/output_stream.h"
#include "conversion/script_error.h"
#include "files/file_system.h"

namespace ibconv {

/// A sink writing to a stream; a write the stream refuses is "Stream write error".
class StreamSink : public StandardOutputStream {
 public:
  explicit StreamSink(OutputStream& out) : out_(out) {}
  void Write(const char* data, std::size_t size) override {
    if (!out_.write(data, size)) throw ScriptError(ScriptError::kWriteFailed);
  }
  bool Flush() override { return static_cast<bool>(out_.flush()); }

 private:
  OutputStream& out_;
};

}  // namespace ibconv

#endif  // IBCONV_APP_STREAM_SINK_H_
