// The conversion's output into the shell's stream: standard output.
#ifndef IBCONV_APP_STREAM_SINK_H_
#define IBCONV_APP_STREAM_SINK_H_

#include "app/output_stream.h"
#include "conversion/byte_stream.h"
#include "conversion/script_error.h"

namespace ibconv {

/// A sink writing to a stream; a write the stream refuses is "Stream write error".
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(OutputStream& out) : out_(out) {}
  void Write(const char* data, std::size_t size) override {
    if (!out_.write(data, size)) throw ScriptError(ScriptError::kWriteFailed);
  }

 private:
  OutputStream& out_;
};

}  // namespace ibconv

#endif  // IBCONV_APP_STREAM_SINK_H_
