// Reading a script file whole, and replacing a file without ever leaving a
// half-written one in place of a good one.
#ifndef IBCONV_CONVERSION_FILE_IO_H_
#define IBCONV_CONVERSION_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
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

/// One version of a file: which file it is, and its size and modification time.
struct FileVersion {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};

/// Throws "File <path> changed while it was being read" unless `path` (its
/// links followed) still names the file `read` was read from, as it was then.
/// An editor that saves by writing a new file and renaming it over the old
/// one leaves the old one open and unchanged, so only the name tells.
void CheckPathStillNames(const std::string& path, const FileVersion& read);

/// Throws "Cannot convert <path> in place: ..." unless the script at `path` is
/// a regular file named by a path of its own: a pipe or device cannot be
/// replaced by its conversion, and one of this process's descriptors would be
/// written where it is being read.
void CheckConvertibleInPlace(const std::string& path);

/// The descriptor of this process that `path` names (/dev/stdout, /dev/fd/N,
/// /proc/self/fd/N and the like), or -1 when it names none.
int OwnDescriptorNamedBy(const std::string& path);

/// Reads the whole file at `path`, or maps it when it is a regular file of
/// kMapFromSize bytes or more (then its user checks it for changes: see
/// ByteBuffer::CheckSourceUnchanged). Throws "Cannot open file <path>" when it
/// cannot be opened (or is a folder), "Stream read error" when reading fails,
/// and "File <path> changed while it was being read" when a regular file that
/// was read has another size or modification time after reading than before.
/// Sets `*version`, when given, to the version of a regular file that was read.
ByteBuffer ReadWholeFile(const std::string& path, std::optional<FileVersion>* version = nullptr);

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
/// calling nothing, when `path` cannot be opened or is no regular file. Sets
/// `*version`, when given, to the version that was read.
bool ReadFileInBlocks(const std::string& path, const std::function<void(ByteSource&, std::size_t)>& consume,
                      FileVersion* version = nullptr);

/// Where saved text goes; Write takes all of `size` bytes or throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes; throws "Stream write error" when fewer get through.
  virtual void Write(const char* data, std::size_t size) = 0;
};

/// Called when the new file is complete, just before it is renamed into place;
/// throws to leave the old file as it is.
using BeforeRename = std::function<void()>;

/// Replaces the file at `path` with what `produce` writes into the sink.
///
/// A regular file (or a new one) is written to a temporary file in the same
/// folder, readable by its owner only, then flushed to disk (unless the file
/// system itself writes it before a rename over another file: see
/// OrdersDataBeforeReplacingRename), given the permission bits, owner and
/// extended attributes of the file it replaces (or the mode a new file gets),
/// and renamed over it; a symbolic link keeps pointing at the replaced file.
/// Interrupted by SIGINT, SIGTERM or SIGHUP, the temporary file is removed
/// and the process ends by the signal. A regular file is never written in
/// place: where no temporary file can be made beside it, the save is refused.
/// A device or FIFO is written directly, and one of this process's own
/// descriptors (/dev/stdout...) is written through as it stands.
///
/// Throws "Cannot create file <path>" (with the reason where no temporary
/// file can be made) or "Stream write error"; on failure the old file is
/// untouched and no temporary file remains.
void WriteFileSafely(const std::string& path, const std::function<void(ByteSink&)>& produce,
                     const BeforeRename& before_rename = {});

/// WriteFileSafely, but only by renaming a new file over the one at `path`:
/// returns false, having called nothing and written nothing, where the output
/// would be written directly (a device, a FIFO, a descriptor). Throws as
/// WriteFileSafely does.
bool ReplaceFileByRename(const std::string& path, const std::function<void(ByteSink&)>& produce,
                         const BeforeRename& before_rename = {});

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_FILE_IO_H_
