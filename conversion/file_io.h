// Reading a script file whole, and replacing a file without ever leaving a
// half-written one in place of a good one.
#ifndef IBCONV_CONVERSION_FILE_IO_H_
#define IBCONV_CONVERSION_FILE_IO_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/mapped_file.h"

namespace ibconv {

/// A block of bytes: either owned by one malloc'd allocation (grown with
/// realloc, which moves large blocks without copying them), or a large file
/// mapped read-only (see MappedFile).
class ByteBuffer {
 public:
  ByteBuffer();
  /// Takes the bytes of `text`.
  explicit ByteBuffer(std::string_view text);
  /// Holds the bytes of a mapped file.
  explicit ByteBuffer(std::unique_ptr<MappedFile> mapping);
  ByteBuffer(ByteBuffer&&) noexcept;
  ByteBuffer& operator=(ByteBuffer&&) noexcept;
  ~ByteBuffer();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  /// The bytes, to be written; not for a mapped file.
  char* mutable_data() { return owned_.get(); }
  /// Makes room for at least `capacity` bytes, keeping the content; not for a
  /// mapped file.
  void Reserve(std::size_t capacity);
  /// Sets the length (not beyond the reserved room, nor beyond a mapped file).
  void Resize(std::size_t size) { size_ = size; }
  std::size_t capacity() const { return capacity_; }

  /// For a mapped file: throws "File <path> changed while it was being read"
  /// when the file no longer holds what it held when mapped. The bytes seen
  /// since may then be anything; nothing must come of them.
  void CheckSourceUnchanged() const;

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> owned_;
  std::unique_ptr<MappedFile> mapping_;
  const char* data_ = nullptr;  // owned_ or the mapping's
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Reads the whole file at `path`, or maps it when it is a regular file of
/// kMapFromSize bytes or more (then its user checks it for changes: see
/// ByteBuffer::CheckSourceUnchanged). Throws "Cannot open file <path>" when it
/// cannot be opened (or is a folder), "Stream read error" when reading fails,
/// and "File <path> changed while it was being read" when a regular file that
/// was read has another size or modification time after reading than before.
ByteBuffer ReadWholeFile(const std::string& path);

/// Where text comes from, a block at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads at most `room` bytes into `into` and returns how many; 0 at the
  /// end. Throws "Stream read error" when reading fails.
  virtual std::size_t Read(char* into, std::size_t room) = 0;
};

/// Calls `consume` with the regular file at `path` to read and its size, then
/// throws "File <path> changed while it was being read" when the file changed
/// meanwhile (as ReadWholeFile does) or was not read to its end. Returns false,
/// calling nothing, when `path` cannot be opened or is no regular file.
bool ReadFileInBlocks(const std::string& path, const std::function<void(ByteSource&, std::size_t)>& consume);

/// Where saved text goes; Write takes all of `size` bytes or throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes; throws "Stream write error" when fewer get through.
  virtual void Write(const char* data, std::size_t size) = 0;
};

/// Replaces the file at `path` with what `produce` writes into the sink.
///
/// A regular file (or a new one) is written to a temporary file in the same
/// folder, flushed to disk (unless the file system itself writes it before a
/// rename over another file: see OrdersDataBeforeReplacingRename), given the
/// permission bits and owner of the file it replaces, and renamed over it;
/// a symbolic link keeps pointing at the
/// replaced file. A device or FIFO is written directly. Throws "Cannot create
/// file <path>" or "Stream write error"; on failure the old file is untouched
/// and no temporary file remains.
void WriteFileSafely(const std::string& path, const std::function<void(ByteSink&)>& produce);

/// WriteFileSafely, but only by renaming a new file over the one at `path`:
/// returns false, having called nothing and written nothing, where the file
/// would have to be written in place. Throws as WriteFileSafely does.
bool ReplaceFileByRename(const std::string& path, const std::function<void(ByteSink&)>& produce);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FILE_IO_H_
