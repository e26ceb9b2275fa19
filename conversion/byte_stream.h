// Where the conversion reads its text from and writes it to: files, memory or
// anything else the caller stands in.
#ifndef IBCONV_CONVERSION_BYTE_STREAM_H_
#define IBCONV_CONVERSION_BYTE_STREAM_H_

#include <cstddef>

namespace ibconv {

/// Where text comes from, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads at most `room` bytes into `into` and returns how many; 0 at the end.
  virtual std::size_t Read(char* into, std::size_t room) = 0;
};

/// Where text goes; Write takes all of `size` bytes or throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_BYTE_STREAM_H_
