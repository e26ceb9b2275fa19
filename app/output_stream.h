// Standard output and error: on Windows a std::ostream over the console
// (output_stream_win32.h); on Linux a plain writer onto a descriptor, since
// setting up iostreams took more of a small script's run than the rest.
#ifndef IBCONV_APP_OUTPUT_STREAM_H_
#define IBCONV_APP_OUTPUT_STREAM_H_

#ifdef _WIN32
#include "app/output_stream_win32.h"
#else
#include <cstddef>
#include <string>

namespace ibconv {

/// Bytes out, through the few calls of std::ostream the program makes; with a
/// buffer, they wait until it is full or flushed.
class OutputStream {
 public:
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  virtual ~OutputStream() = default;

  OutputStream& write(const char* data, std::size_t size);
  OutputStream& flush();

  /// Whether every byte so far went out, or sits in the buffer.
  explicit operator bool() const { return good_; }

 protected:
  explicit OutputStream(std::size_t buffer_size) : buffer_size_(buffer_size) {}

  /// Writes all of `data` where the stream goes; false when it cannot.
  virtual bool Put(const char* data, std::size_t size) = 0;

 private:
  std::size_t buffer_size_;
  std::string buffer_;  // its room taken at the first buffered write
  bool good_ = true;
};

/// Writes onto an open descriptor, which it leaves open; flushes as it ends.
class DescriptorOutput : public OutputStream {
 public:
  DescriptorOutput(int fd, std::size_t buffer_size) : OutputStream(buffer_size), fd_(fd) {}
  ~DescriptorOutput() override { flush(); }

 protected:
  bool Put(const char* data, std::size_t size) override;

 private:
  int fd_;
};

}  // namespace ibconv

#endif  // _WIN32

#include "conversion/script_error.h"
#include "files/file_system.h"

namespace ibconv {

/// The conversion's output into standard output: a refused write is "Stream write error".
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

#endif  // IBCONV_APP_OUTPUT_STREAM_H_
