// A large script read by mapping its file into memory rather than copying it.
//
// Copying a 200 MB script into fresh memory costs more than converting it: on
// a virtual machine each fresh page must first be handed over by the host. A
// mapping uses the pages the file already has in the page cache.
//
// A mapping shows the file as it is now, not as it was when it was mapped, so
// a mapped script is watched: whoever uses it must call CheckUnchanged after
// the last look at it that matters, and a script that another program
// rewrote or cut short meanwhile is refused. A cut-short file would make any
// touch of its lost pages kill the program (SIGBUS); those pages are replaced
// with zeros instead, and the script counts as changed.
#ifndef IBCONV_CONVERSION_MAPPED_FILE_H_
#define IBCONV_CONVERSION_MAPPED_FILE_H_

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace ibconv {

/// Regular files from this size on are mapped; smaller ones are read.
inline constexpr std::size_t kMapFromSize = std::size_t{1} << 20;

/// A regular file mapped read-only, with a watch on it for changes.
class MappedFile {
 public:
  /// Maps the whole of the open regular file `fd`, whose status `opened` was
  /// taken after opening it, and takes over `fd`. Returns null (and leaves
  /// `fd` open) where the file cannot be mapped; it must then be read.
  static std::unique_ptr<MappedFile> Map(int fd, const struct stat& opened, const std::string& path);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  /// Throws "File <path> changed while it was being read" when the file's size
  /// or modification time is no longer what it was when mapped, or part of it
  /// was cut off while mapped.
  void CheckUnchanged() const;

  /// Where a mapping is known to the SIGBUS handler (defined beside it).
  struct Slot;

 private:
  MappedFile(int fd, const char* data, std::size_t size, Slot* slot, const struct stat& opened, std::string path);

  /// Reads one byte of every page of the second half of a large mapping, so
  /// that the first look at each page, which costs far more than the
  /// following ones, is shared between two processors.
  void WarmUpSecondHalf() const;

  int fd_;
  const char* data_;
  std::size_t size_;
  // Held by address, not by index: the program and its window module each
  // have their own handler and slots, and a mapping made by one of them may
  // be released by the other.
  Slot* slot_;
  struct stat opened_;
  std::string path_;
  std::thread warm_up_;  // the thread running WarmUpSecondHalf, if any
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_MAPPED_FILE_H_
