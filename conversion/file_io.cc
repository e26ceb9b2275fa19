#include "conversion/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>

#include "conversion/file_descriptor.h"
#include "conversion/large_pages.h"
#include "conversion/rename_ordering.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

// Writes to a file descriptor, and has the kernel start putting each few
// megabytes on disk while the rest is still being produced, so that the flush
// before the rename has less left to wait for.
class FileSink : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw StreamWriteError();
      data += written;
      size -= static_cast<std::size_t>(written);
      written_ += static_cast<std::uint64_t>(written);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    if (written_ - sent_to_disk_ >= kWritebackStep) {
      // Only a start: it waits for nothing, and where it does not apply (a
      // pipe, a device) it fails harmlessly.
      ::sync_file_range(fd_, static_cast<off_t>(sent_to_disk_), static_cast<off_t>(written_ - sent_to_disk_),
                        SYNC_FILE_RANGE_WRITE);
      sent_to_disk_ = written_;
    }
#endif
  }

 private:
  static constexpr std::uint64_t kWritebackStep = 8 << 20;
  int fd_;
  std::uint64_t written_ = 0;
  std::uint64_t sent_to_disk_ = 0;
};

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the name of the file they lead to
// (which may not exist yet). Gives up after as many hops as the kernel would.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return path;
}

// Opens the folder that holds `path`, for making, flushing and removing the
// temporary file in it; -1 when it cannot be opened.
int OpenFolderOf(const std::string& path) {
  const std::string folder = DirectoryOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder one may write in but not list can still be worked in.
  return fd >= 0 ? fd : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Creates a new file with a random name beside `target` in `folder`, the
// folder that holds it, and sets `temp_name` to its name there. Mode 0666 lets
// the umask (or a default ACL) give it the bits any new file there gets.
int CreateTemporaryBeside(const std::string& target, int folder, std::string* temp_name) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  constexpr int kRandomLength = 8;
  // The name must fit where the target's does: a long one is cut to leave
  // room for the dot, the ".ibconv-" and the random part. (Were it too long,
  // the target would be written in place, unguarded.)
  constexpr std::size_t kNameMax = 255;  // NAME_MAX of Linux file systems
  std::string base = BaseNameOf(target);
  base.resize(std::min(base.size(), kNameMax - std::strlen("..ibconv-") - kRandomLength));
  const std::string prefix = "." + base + ".ibconv-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    for (int i = 0; i < kRandomLength; ++i) {
      candidate += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    }
    int fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temp_name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Reads a file descriptor, counting what it reads.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  std::size_t Read(char* into, std::size_t room) override {
    for (;;) {
      const ssize_t got = ::read(fd_, into, room);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw StreamReadError();
      bytes_read_ += static_cast<std::size_t>(got);
      return static_cast<std::size_t>(got);
    }
  }
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  int fd_;
  std::size_t bytes_read_ = 0;
};

// Another program may write a file while it is read (an editor saving it in
// place); the bytes read could then be the start of one version and the end
// of another. Such a read is refused rather than converted: throws when the
// regular file open at `fd`, `before` it was read, now has another size or
// modification time, or when `bytes_read` are not all of it.
void CheckReadWhole(int fd, const struct stat& before, std::size_t bytes_read, const std::string& path) {
  struct stat after;
  if (::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
      static_cast<std::size_t>(after.st_size) != bytes_read || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    throw SourceChangedError(path);
  }
}

// Truncates and writes `path` itself, as for a device, or where no temporary
// file can be made.
void WriteDirectly(const std::string& path, const std::string& shown_path,
                   const std::function<void(ByteSink&)>& produce) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) throw CannotCreateFileError(shown_path);
  FileSink sink(fd.get());
  produce(sink);
  if (!fd.Close()) throw StreamWriteError();
}

}  // namespace

ByteBuffer::ByteBuffer() = default;
ByteBuffer::ByteBuffer(ByteBuffer&&) noexcept = default;
ByteBuffer& ByteBuffer::operator=(ByteBuffer&&) noexcept = default;
ByteBuffer::~ByteBuffer() = default;

ByteBuffer::ByteBuffer(std::string_view text) {
  Reserve(text.size());
  if (!text.empty()) std::memcpy(mutable_data(), text.data(), text.size());
  size_ = text.size();
}

ByteBuffer::ByteBuffer(std::unique_ptr<MappedFile> mapping)
    : mapping_(std::move(mapping)), data_(mapping_->data()), size_(mapping_->size()), capacity_(size_) {}

void ByteBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_ && owned_) return;
  void* grown = std::realloc(owned_.get(), capacity > 0 ? capacity : 1);
  if (grown == nullptr) throw std::bad_alloc();
  owned_.release();
  owned_.reset(static_cast<char*>(grown));
  data_ = owned_.get();
  capacity_ = capacity;
  if (capacity >= kLargePageSize) AdviseLargePages(owned_.get(), capacity_);
}

void ByteBuffer::CheckSourceUnchanged() const {
  if (mapping_) mapping_->CheckUnchanged();
}

ByteBuffer ReadWholeFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw CannotOpenFileError(path);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw CannotOpenFileError(path);

  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= kMapFromSize) {
    if (auto mapping = MappedFile::Map(fd.get(), st, path)) {
      fd.Release();  // the mapping keeps it, to watch the file
      return ByteBuffer(std::move(mapping));
    }
  }
  ByteBuffer buffer;
  // One byte beyond the expected size, so the end of the file is seen without
  // growing when the size was right.
  std::size_t expected = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  buffer.Reserve(expected + (expected < (1u << 16) ? (1u << 16) : 1));
  for (;;) {
    if (buffer.size() == buffer.capacity()) buffer.Reserve(buffer.capacity() * 2);
    ssize_t got = ::read(fd.get(), buffer.mutable_data() + buffer.size(), buffer.capacity() - buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw StreamReadError();
    if (got == 0) break;
    buffer.Resize(buffer.size() + static_cast<std::size_t>(got));
  }
  if (S_ISREG(st.st_mode)) CheckReadWhole(fd.get(), st, buffer.size(), path);
  return buffer;
}

bool ReadFileInBlocks(const std::string& path, const std::function<void(ByteSource&, std::size_t)>& consume) {
  // A FIFO or device is not even opened: that alone may take what a writer
  // sends, or wind a tape.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileSource source(fd.get());
  consume(source, static_cast<std::size_t>(st.st_size));
  CheckReadWhole(fd.get(), st, source.bytes_read(), path);
  return true;
}

namespace {

// Whether a file that cannot be replaced by renaming a new one over it (a
// device, a FIFO, a file in a folder where no other can be made) may be
// written in place.
enum class InPlaceWrite { kAllowed, kRefused };

// WriteFileSafely; returns false, having written nothing, where that would
// write in place and `in_place` refuses it.
bool ReplaceFile(const std::string& path, const std::function<void(ByteSink&)>& produce, InPlaceWrite in_place) {
  if (path.empty()) throw CannotCreateFileError(path);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw CannotCreateFileError(path);
    if (in_place == InPlaceWrite::kRefused) return false;
    WriteDirectly(path, path, produce);  // a device or FIFO cannot be renamed over
    return true;
  }

  const std::string target = FollowLinks(path);
  struct stat old_file;
  const bool replaces_file = ::stat(target.c_str(), &old_file) == 0;

  // The temporary file is made and, on failure, removed through its folder,
  // so that it goes even when the folder was moved meanwhile. The rename goes
  // by path: a target whose folder moved is no longer there to replace.
  FileDescriptor folder(OpenFolderOf(target));
  std::string temp_name;
  FileDescriptor fd(folder.valid() ? CreateTemporaryBeside(target, folder.get(), &temp_name) : -1);
  if (!fd.valid()) {
    if (in_place == InPlaceWrite::kRefused) return false;
    WriteDirectly(target, path, produce);
    return true;
  }
  const std::string temp_path = DirectoryOf(target) + "/" + temp_name;
  bool flush = true;
  try {
    if (replaces_file) {
      // Owner first: changing it clears set-id bits that fchmod then restores.
      // Only root may give a file away; anyone else keeps their own.
      if (::fchown(fd.get(), old_file.st_uid, old_file.st_gid) != 0) {
        // Not allowed: the new file stays owned by whoever converts it.
      }
      ::fchmod(fd.get(), old_file.st_mode & 07777);
    }
    FileSink sink(fd.get());
    produce(sink);
    // A crash must never leave an empty or partial file where a script was.
    // ext4 in its usual modes writes a file's data before a rename of it over
    // another takes effect, so there a replaced file needs no flush: a crash
    // may undo the conversion, never lose the script. Elsewhere, and for a new
    // file (whose script may be deleted as soon as ibconv is done), the data
    // goes to disk before the rename, and the rename after it.
    flush = !(replaces_file && OrdersDataBeforeReplacingRename(fd.get()));
    if (flush && ::fsync(fd.get()) != 0) throw StreamWriteError();
    if (!fd.Close()) throw StreamWriteError();
    if (::rename(temp_path.c_str(), target.c_str()) != 0) throw CannotCreateFileError(path);
  } catch (...) {
    ::unlinkat(folder.get(), temp_name.c_str(), 0);
    throw;
  }
  if (flush) ::fsync(folder.get());  // best effort: the rename itself has already happened
  return true;
}

}  // namespace

void WriteFileSafely(const std::string& path, const std::function<void(ByteSink&)>& produce) {
  ReplaceFile(path, produce, InPlaceWrite::kAllowed);
}

bool ReplaceFileByRename(const std::string& path, const std::function<void(ByteSink&)>& produce) {
  return ReplaceFile(path, produce, InPlaceWrite::kRefused);
}

}  // namespace ibconv
