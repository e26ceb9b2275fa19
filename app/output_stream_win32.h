// Standard output and error on Windows: a std::ostream over the console
// (ConsoleOutput, output_stream_win32.cc). Included by output_stream.h.
#ifndef IBCONV_APP_OUTPUT_STREAM_WIN32_H_
#define IBCONV_APP_OUTPUT_STREAM_WIN32_H_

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

#endif  // IBCONV_APP_OUTPUT_STREAM_WIN32_H_
