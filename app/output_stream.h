// Standard output and error as the shell writes to them. On Windows a
// std::ostream over the console (output_stream_win32.h). On Linux a plain
// writer onto a descriptor: setting up iostreams, their locale above all,
// took more of a small script's run than all the rest of its start.
#ifndef IBCONV_APP_OUTPUT_STREAM_H_
#define IBCONV_APP_OUTPUT_STREAM_H_

#ifdef _WIN32
#include "app/output_stream_win32.h"
#else
#include <cstddef>
#include <string>
#include <string_view>

namespace ibconv {

/// Bytes out, through the few calls the shell makes on a std::ostream:
/// write, <<, flush, and a test that every write so far got through. A
/// stream with a buffer holds bytes until it is full or flushed; without one
/// each write goes out whole at once, as standard error does.
class OutputStream {
 public:
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  virtual ~OutputStream() = default;

  OutputStream& write(const char* data, std::size_t size);
  OutputStream& operator<<(std::string_view text) { return write(text.data(), text.size()); }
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

/// Writes onto an open descriptor (1 or 2), which it leaves open; any
/// bytes still held go out when it ends.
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

/// The conversion's output into one of these streams, standard output: a
/// write the stream refuses is "Stream write error".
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
