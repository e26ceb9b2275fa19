// Standard output and error as the shell writes to them. On Windows a
// std::ostream over the console (ConsoleOutput, output_stream_win32.cc). On
// Linux a plain writer onto a descriptor: setting up iostreams, their locale
// above all, took more of a small script's run than all the rest of its start.
#ifndef IBCONV_APP_OUTPUT_STREAM_H_
#define IBCONV_APP_OUTPUT_STREAM_H_

#ifdef _WIN32
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace ibconv {

using OutputStream = std::ostream;

/// The text a console shows for `bytes`: UTF-8 where they are valid UTF-8,
/// each other byte as `fallback_code_page` reads it (a script's Windows-1251
/// line in a diff, say).
std::wstring ConsoleText(std::string_view bytes, unsigned fallback_code_page);

/// The length of the end of `bytes` that starts a UTF-8 sequence it does not
/// finish; held back until the rest comes.
std::size_t UnfinishedUtf8Tail(std::string_view bytes);

/// A stream buffer onto a standard handle (STD_OUTPUT_HANDLE,
/// STD_ERROR_HANDLE; Windows' types are spelt out, so that this header
/// brings no windows.h into the program). On a console the text is written
/// with WriteConsoleW (see ConsoleText), so that any path shows as it is
/// whatever the console's code page; redirected to a file or pipe, the bytes
/// go out as they are: UTF-8 messages, a diff's lines as the script has them.
class ConsoleOutput : public std::streambuf {
 public:
  explicit ConsoleOutput(unsigned long standard_handle);
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
  ~ConsoleOutput() override;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Flush(bool whole);

  void* handle_;  // a HANDLE
  bool console_ = false;
  std::string buffer_;
  char block_[4096];
};

}  // namespace ibconv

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
