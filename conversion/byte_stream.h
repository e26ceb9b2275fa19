// Where the conversion reads its text from and writes it to: files, memory or
// anything else the caller stands in.
#ifndef IBCONV_CONVERSION_BYTE_STREAM_H_
#define IBCONV_CONVERSION_BYTE_STREAM_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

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

class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : rest_(text) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t size = std::min(room, rest_.size());
    if (size > 0) std::memcpy(into, rest_.data(), size);
    rest_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view rest_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_BYTE_STREAM_H_
