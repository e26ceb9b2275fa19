// An open file descriptor that closes itself.
#ifndef IBCONV_CONVERSION_FILE_DESCRIPTOR_H_
#define IBCONV_CONVERSION_FILE_DESCRIPTOR_H_

#include <unistd.h>

namespace ibconv {

/// Closes a descriptor when it goes out of scope unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Gives up the descriptor without closing it.
  void Release() { fd_ = -1; }
  /// Closes now and reports whether the close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FILE_DESCRIPTOR_H_
