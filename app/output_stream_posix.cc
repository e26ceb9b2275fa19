/*
 * Gathers small writes in a buffer, emptied through Put when the next one does not fit or on
 * flush, and latches the first failure so that nothing goes out after it.
 */
#include "app/output_stream.h"

#include <unistd.h>

#include <cerrno>

namespace ibconv {

OutputStream& OutputStream::write(const char* data, std::size_t size) {
  if (!good_ || size == 0) return *this;
  if (buffer_.size() + size <= buffer_size_) {
    if (buffer_.capacity() < buffer_size_) buffer_.reserve(buffer_size_);
    buffer_.append(data, size);
    return *this;
  }
  // What does not fit follows what the buffer holds; a large block is not copied.
  if (!flush()) return *this;
  // The buffer is empty here; with a buffer size of 0 this never holds, so unbuffered text goes
  // straight to Put.
  if (size < buffer_size_) {
    buffer_.append(data, size);
  } else if (!Put(data, size)) {
    good_ = false;
  }
  return *this;
}

OutputStream& OutputStream::flush() {
  if (good_ && !buffer_.empty() && !Put(buffer_.data(), buffer_.size())) good_ = false;
  buffer_.clear();
  return *this;
}

bool DescriptorOutput::Put(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    // Interrupted before any byte moved: the same bytes are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace ibconv
