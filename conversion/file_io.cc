#include "conversion/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string_view>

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
// Stops at a name of one of this process's descriptors: what it leads to is
// written through the descriptor, not replaced.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (OwnDescriptorNamedBy(path) >= 0) return path;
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
// folder that holds it, and sets `temp_name` to its name there. Only its owner
// may read it while it is written: the script it holds may be private. Returns
// -1 with errno set when no such file can be made.
int CreateTemporaryBeside(const std::string& target, int folder, std::string* temp_name) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  constexpr int kRandomLength = 8;
  // The name must fit where the target's does: a long one is cut to leave
  // room for the dot, the ".ibconv-" and the random part.
  const long name_max = ::fpathconf(folder, _PC_NAME_MAX);
  const std::size_t kNameMax = name_max > 32 ? static_cast<std::size_t>(name_max) : 255;
  std::string base = BaseNameOf(target);
  base.resize(std::min(base.size(), kNameMax - std::strlen("..ibconv-") - kRandomLength));
  const std::string prefix = "." + base + ".ibconv-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    for (int i = 0; i < kRandomLength; ++i) {
      candidate += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    }
    int fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
// A file the system reports as empty while it has content (those under /proc
// and /sys) is read as far as it goes.
void CheckReadWhole(int fd, const struct stat& before, std::size_t bytes_read, const std::string& path) {
  struct stat after;
  const bool size_unknown = before.st_size == 0;
  if (::fstat(fd, &after) != 0 || after.st_size != before.st_size ||
      (!size_unknown && static_cast<std::size_t>(after.st_size) != bytes_read) ||
      after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    throw SourceChangedError(path);
  }
}

FileVersion VersionOf(const struct stat& st) {
  return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The signals that end a run and should take its temporary file with them.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the signal handler to remove; one at
// a time, since saves are not run side by side.
std::atomic<int> pending_folder{-1};
char pending_name[256];

extern "C" void RemovePendingTemporaryAndEnd(int signal_number) {
  const int folder = pending_folder.load();
  if (folder >= 0) ::unlinkat(folder, pending_name, 0);
  // Ends the process by the same signal once the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// While a save writes: a file-size limit makes a write fail rather than end
// the process (SIGXFSZ), and an ending signal removes the temporary file, if
// there is one, before the process ends. The old handlers come back after.
class SaveSignalGuard {
 public:
  SaveSignalGuard() { Set(SIGXFSZ, SIG_IGN, &old_xfsz_); }
  // Registers the temporary file `name` in `folder` for removal on a signal.
  void Watch(int folder, const std::string& name) {
    const std::size_t length = std::min(name.size(), sizeof pending_name - 1);
    std::memcpy(pending_name, name.data(), length);
    pending_name[length] = '\0';
    pending_folder.store(folder);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current;
      // A signal the caller ignores (nohup, a background job) stays ignored.
      if (::sigaction(kEndingSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
      watched_[i] = Set(kEndingSignals[i], RemovePendingTemporaryAndEnd, &old_ending_[i]);
    }
  }
  // The temporary file is gone (renamed or removed): nothing left to remove.
  void Forget() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (watched_[i]) ::sigaction(kEndingSignals[i], &old_ending_[i], nullptr);
      watched_[i] = false;
    }
    pending_folder.store(-1);
  }
  ~SaveSignalGuard() {
    Forget();
    ::sigaction(SIGXFSZ, &old_xfsz_, nullptr);
  }
  SaveSignalGuard(const SaveSignalGuard&) = delete;
  SaveSignalGuard& operator=(const SaveSignalGuard&) = delete;

 private:
  static bool Set(int signal_number, void (*handler)(int), struct sigaction* old) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return ::sigaction(signal_number, &action, old) == 0;
  }
  struct sigaction old_xfsz_ = {};
  struct sigaction old_ending_[std::size(kEndingSignals)] = {};
  bool watched_[std::size(kEndingSignals)] = {};
};

// Writes `produce` straight into `path`, a device or FIFO that cannot be
// renamed over; nothing of a regular file is lost this way.
void WriteDirectly(const std::string& path, const std::function<void(ByteSink&)>& produce) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  // Made a regular file since it was looked at: that one is not written in place.
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || S_ISREG(st.st_mode)) throw CannotCreateFileError(path);
  FileSink sink(fd.get());
  produce(sink);
  if (!fd.Close()) throw StreamWriteError();
}

// Writes `produce` through this process's descriptor `fd`, named by `path`, as
// it stands: at its offset, appending if it appends, truncating nothing.
void WriteThroughDescriptor(int fd, const std::string& path, const std::function<void(ByteSink&)>& produce) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw CannotCreateFileError(path);
  FileSink sink(fd);
  produce(sink);
}

// The mode a new file gets here: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Copies the extended attributes of the file at `from` (its ACL, user.* and
// security.* ones) onto the open file `to`, as far as the file system allows.
void CopyExtendedAttributes(const std::string& from, int to) {
  const ssize_t list_size = ::listxattr(from.c_str(), nullptr, 0);
  if (list_size <= 0) return;
  std::string names(static_cast<std::size_t>(list_size), '\0');
  const ssize_t listed = ::listxattr(from.c_str(), names.data(), names.size());
  if (listed <= 0) return;
  names.resize(static_cast<std::size_t>(listed));
  std::string value;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (got < 0) continue;
    // Best effort, as `sed -i` does: an attribute refused here is not worth
    // failing the conversion for.
    ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
  }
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

void CheckPathStillNames(const std::string& path, const FileVersion& read) {
  struct stat now;
  if (::stat(path.c_str(), &now) != 0 || !(VersionOf(now) == read)) throw SourceChangedError(path);
}

void CheckConvertibleInPlace(const std::string& path) {
  if (OwnDescriptorNamedBy(FollowLinks(path)) >= 0) {
    throw CannotConvertInPlaceError(path, "it names an open descriptor, not a file; give an output path");
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw CannotConvertInPlaceError(path, "it is not a regular file; give an output path");
  }
}

int OwnDescriptorNamedBy(const std::string& path) {
  static constexpr std::pair<std::string_view, int> kStandardNames[] = {
      {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& [name, fd] : kStandardNames) {
    if (path == name) return fd;
  }
  const std::string own_proc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  const std::string_view folders[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", own_proc};
  for (std::string_view folder : folders) {
    if (!std::string_view(path).starts_with(folder)) continue;
    const std::string_view number = std::string_view(path).substr(folder.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (error == std::errc() && end == number.data() + number.size() && !number.empty() && fd >= 0) return fd;
  }
  return -1;
}

ByteBuffer ReadWholeFile(const std::string& path, std::optional<FileVersion>* version) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENAMETOOLONG) throw CannotOpenFileError(path, std::strerror(errno));
    throw CannotOpenFileError(path);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw CannotOpenFileError(path);

  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= kMapFromSize) {
    if (auto mapping = MappedFile::Map(fd.get(), st, path)) {
      fd.Release();  // the mapping keeps it, to watch the file
      if (version != nullptr) *version = VersionOf(st);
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
  if (S_ISREG(st.st_mode)) {
    CheckReadWhole(fd.get(), st, buffer.size(), path);
    if (version != nullptr) *version = VersionOf(st);
  }
  return buffer;
}

bool ReadFileInBlocks(const std::string& path, const std::function<void(ByteSource&, std::size_t)>& consume,
                      FileVersion* version) {
  // A FIFO or device is not even opened: that alone may take what a writer
  // sends, or wind a tape.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileSource source(fd.get());
  consume(source, static_cast<std::size_t>(st.st_size));
  CheckReadWhole(fd.get(), st, source.bytes_read(), path);
  if (version != nullptr) *version = VersionOf(st);
  return true;
}

namespace {

// Whether an output that cannot be replaced by renaming a new file over it (a
// device, a FIFO, one of this process's descriptors) may be written directly.
enum class DirectWrite { kAllowed, kRefused };

// WriteFileSafely; returns false, having written nothing, where that would
// write directly and `direct` refuses it.
bool ReplaceFile(const std::string& path, const std::function<void(ByteSink&)>& produce, DirectWrite direct,
                 const BeforeRename& before_rename) {
  if (path.empty()) throw CannotCreateFileError(path);
  const std::string target = FollowLinks(path);
  SaveSignalGuard signals;
  if (const int fd = OwnDescriptorNamedBy(target); fd >= 0) {
    if (direct == DirectWrite::kRefused) return false;
    WriteThroughDescriptor(fd, path, produce);
    return true;
  }
  struct stat old_file;
  const bool replaces_file = ::stat(target.c_str(), &old_file) == 0;
  if (replaces_file && !S_ISREG(old_file.st_mode)) {
    if (S_ISDIR(old_file.st_mode)) throw CannotCreateFileError(path);
    if (direct == DirectWrite::kRefused) return false;
    WriteDirectly(path, produce);
    return true;
  }
  // Replacing goes by the folder's rights, writing by the file's: a file its
  // user may not write (root may) is not replaced behind their back either.
  if (replaces_file && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw CannotCreateFileError(path);
  }

  // The temporary file is made and, on failure, removed through its folder,
  // so that it goes even when the folder was moved meanwhile. The rename goes
  // by path: a target whose folder moved is no longer there to replace.
  FileDescriptor folder(OpenFolderOf(target));
  std::string temp_name;
  FileDescriptor fd(folder.valid() ? CreateTemporaryBeside(target, folder.get(), &temp_name) : -1);
  if (!fd.valid()) {
    // Writing the file in place instead could leave it half-written: refused.
    // A folder that is not there needs no more words.
    if (errno == ENOENT || errno == ENOTDIR) throw CannotCreateFileError(path);
    throw CannotCreateFileError(path, std::string("no temporary file can be made beside it: ") +
                                          std::strerror(errno));
  }
  signals.Watch(folder.get(), temp_name);
  const std::string temp_path = DirectoryOf(target) + "/" + temp_name;
  bool flush = true;
  try {
    FileSink sink(fd.get());
    produce(sink);
    // Only now, with the text complete, the file gets the rights it is to
    // have. Owner first: changing it clears set-id bits that fchmod then
    // restores. Only root may give a file away; anyone else keeps their own.
    if (replaces_file) {
      if (::fchown(fd.get(), old_file.st_uid, old_file.st_gid) != 0) {
        // Not allowed: the new file stays owned by whoever converts it.
      }
      ::fchmod(fd.get(), old_file.st_mode & 07777);
      CopyExtendedAttributes(target, fd.get());
    } else {
      ::fchmod(fd.get(), NewFileMode());
    }
    // A crash must never leave an empty or partial file where a script was.
    // ext4 in its usual modes writes a file's data before a rename of it over
    // another takes effect, so there a replaced file needs no flush: a crash
    // may undo the conversion, never lose the script. Elsewhere, and for a new
    // file (whose script may be deleted as soon as ibconv is done), the data
    // goes to disk before the rename, and the rename after it.
    flush = !(replaces_file && OrdersDataBeforeReplacingRename(fd.get()));
    if (flush && ::fsync(fd.get()) != 0) throw StreamWriteError();
    if (!fd.Close()) throw StreamWriteError();
    if (before_rename) before_rename();
    if (::rename(temp_path.c_str(), target.c_str()) != 0) throw CannotCreateFileError(path);
  } catch (...) {
    ::unlinkat(folder.get(), temp_name.c_str(), 0);
    signals.Forget();
    throw;
  }
  signals.Forget();
  if (flush) ::fsync(folder.get());  // best effort: the rename itself has already happened
  return true;
}

}  // namespace

void WriteFileSafely(const std::string& path, const std::function<void(ByteSink&)>& produce,
                     const BeforeRename& before_rename) {
  ReplaceFile(path, produce, DirectWrite::kAllowed, before_rename);
}

bool ReplaceFileByRename(const std::string& path, const std::function<void(ByteSink&)>& produce,
                         const BeforeRename& before_rename) {
  return ReplaceFile(path, produce, DirectWrite::kRefused, before_rename);
}

}  // namespace ibconv
