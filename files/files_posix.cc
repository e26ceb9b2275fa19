#include "files/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "files/rename_ordering.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

std::string SystemReason(unsigned long code) { return std::strerror(static_cast<int>(code)); }

namespace {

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameVersion(const struct stat& a, const struct stat& b) {
  return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The descriptor of this process `path` names (/dev/stdout, any spelling of /proc/self/fd/N), open or not, or -1.
int OwnDescriptorNamedBy(const std::string& path) {
  // Where /dev/std* are not links into /proc, their names still say it.
  static constexpr std::pair<std::string_view, int> kStandardNames[] = {
      {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& [name, fd] : kStandardNames) {
    if (path == name) return fd;
  }
  // The kernel names descriptors in decimal, with no leading zero.
  const std::string name = BaseNameOf(path);
  int fd = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
  if (error != std::errc() || end != name.data() + name.size() || fd < 0 || (name.size() > 1 && name[0] == '0')) {
    return -1;
  }
  struct stat folder, own;
  if (::stat(DirectoryOf(path).c_str(), &folder) != 0) return -1;
  for (const char* own_folder : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    if (::stat(own_folder, &own) == 0 && SameFile(own, folder)) return fd;
  }
  return -1;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(-1); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  bool Close() { return ::close(Release()) == 0; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Writes to a descriptor, sending every 8 MB to disk as it goes so that a flush or ext4's write at a rename finds
// little left (on a pipe or device the call fails, harmlessly).
class FileSink : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw ScriptError(ScriptError::kWriteFailed);
      data += written;
      size -= static_cast<std::size_t>(written);
      written_ += static_cast<off_t>(written);
    }
    if (written_ - sent_to_disk_ >= kWritebackStep) {
      ::sync_file_range(fd_, sent_to_disk_, written_ - sent_to_disk_, SYNC_FILE_RANGE_WRITE);
      sent_to_disk_ = written_;
    }
  }

 private:
  static constexpr off_t kWritebackStep = 8 << 20;
  int fd_;
  off_t written_ = 0;
  off_t sent_to_disk_ = 0;
};

// Reads a script from its start, counting what it reads: a regular file by offset, to be read again, up to its
// size when opened (what lies beyond was written since).
class FileSource : public ByteSource {
 public:
  FileSource(int fd, bool by_offset, std::size_t limit) : fd_(fd), by_offset_(by_offset), limit_(limit) {}
  std::size_t Read(char* into, std::size_t room) override {
    room = std::min(room, limit_ - bytes_read_);
    if (room == 0) return 0;
    for (;;) {
      const ssize_t got = by_offset_ ? ::pread(fd_, into, room, static_cast<off_t>(bytes_read_))
                                     : ::read(fd_, into, room);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ScriptError(ScriptError::kReadFailed);
      bytes_read_ += static_cast<std::size_t>(got);
      return static_cast<std::size_t>(got);
    }
  }
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  int fd_;
  bool by_offset_;
  std::size_t limit_;
  std::size_t bytes_read_ = 0;
};

bool FailedFor(std::initializer_list<int> codes) { return std::ranges::find(codes, errno) != codes.end(); }

// Hands `take` each block `fd` reads until its end; false at a failed read.
template <typename Take>
bool ReadEach(int fd, Take&& take) {
  char block[64 << 10];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    take(block, static_cast<std::size_t>(got));
  }
}

bool ReadToEnd(int fd, std::string& text) {
  return ReadEach(fd, [&](const char* data, std::size_t size) { text.append(data, size); });
}

bool FileSystemOrdersDataBeforeRename(int fd) {
  struct statfs fs;
  struct stat st;
  if (::fstatfs(fd, &fs) != 0 || fs.f_type != EXT4_SUPER_MAGIC || ::fstat(fd, &st) != 0) return false;
  const FileDescriptor table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  std::string mountinfo;
  return table.valid() && ReadToEnd(table.get(), mountinfo) &&
         OrdersDataBeforeReplacingRename(mountinfo, major(st.st_dev), minor(st.st_dev));
}

// stat() one folder at a time, for a path too long to take whole: a script there is not missing.
bool StatByParts(const std::string& path, struct stat* st) {
  FileDescriptor folder(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t at = path.find_first_not_of('/'); folder.valid() && at != std::string::npos;) {
    const std::size_t end = path.find('/', at);
    const std::string part = path.substr(at, end - at);
    at = path.find_first_not_of('/', end);
    if (at == std::string::npos) return ::fstatat(folder.get(), part.c_str(), st, 0) == 0;
    folder.Reset(::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return false;
}

// Refuses the name `entry` (lstat's `st`) in a shared sticky folder (/tmp) owned neither by this user nor the
// folder's owner: another user may have planted it (as the kernel's protected_* do).
void RefusePlantedName(const std::string& entry, const struct stat& st, const std::string& output) {
  struct stat folder;
  if (::stat(DirectoryOf(entry).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
      (folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
    return;
  }
  if (st.st_uid == ::geteuid() || st.st_uid == folder.st_uid) return;
  throw ScriptError(ScriptError::kCannotCreate, output, ScriptError::Reason::kPlantedName, {}, entry);
}

// RefusePlantedName for each link among the folders of `path`: one would put the output wherever it points.
void RefusePlantedFolderLinks(const std::string& path, const std::string& output) {
  for (std::size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    struct stat st;
    if (folder.ends_with('/') || ::lstat(folder.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) RefusePlantedName(folder, st, output);
  }
}

struct LinkEnd {
  std::string path;
  int descriptor;  // of this process, that the path names, or -1
};

// Follows the links from `path` as the kernel would, stopping at a name of a descriptor of this process; for an
// `output`, each name on the way and the links among its folders go through RefusePlantedName.
LinkEnd FollowLinks(std::string path, const std::string* output = nullptr) {
  for (int hops = 0; hops < 40; ++hops) {
    if (const int fd = OwnDescriptorNamedBy(path); fd >= 0) return {path, fd};
    if (output != nullptr) RefusePlantedFolderLinks(path, *output);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return {path, -1};  // nothing there: a new file is made, never through a link
    if (output != nullptr) RefusePlantedName(path, st, *output);
    if (!S_ISLNK(st.st_mode)) return {path, -1};
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return {path, -1};
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return {path, OwnDescriptorNamedBy(path)};
}

void RemoveTemporary(int fd, const std::string& folder, const std::string& name) {
  if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    WarnAboutSave({SaveWarning::kTemporaryLeft, folder + "/" + name, {}, SystemReason(errno)});
  }
}

// Creates a file of a random name beside `target` in `folder`, readable by its owner only (the script may be
// private), setting `temp_name`. It is renamed once while empty: an append-only folder would keep a copy.
int CreateTemporaryBeside(const std::string& target, int folder, const std::string& path, std::string* temp_name) {
  const auto none = [&] {
    // Writing the file in place instead could leave it half-written: refused.
    if (FailedFor({ENOENT, ENOTDIR})) throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(errno));
    throw ScriptError(ScriptError::kCannotCreate, path, ScriptError::Reason::kNoTemporaryBeside, SystemReason(errno));
  };
  if (folder < 0) none();
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded by the kernel, not std::random_device (its cpuid costs a virtual machine microseconds); a clock will do.
  std::uint32_t seed;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != sizeof seed) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(::getpid());
  }
  std::minstd_rand random(seed);
  constexpr int kRandomLength = 8;
  // A long name is cut to leave room for the dot, ".ibconv-" and the random part.
  const long name_max = ::fpathconf(folder, _PC_NAME_MAX);
  const std::size_t kNameMax = name_max > 32 ? static_cast<std::size_t>(name_max) : 255;
  std::string base = BaseNameOf(target);
  base.resize(std::min(base.size(), kNameMax - std::strlen("..ibconv-") - kRandomLength));
  const std::string prefix = "." + base + ".ibconv-";
  const auto random_name = [&] {
    std::string name = prefix;
    for (int i = 0; i < kRandomLength; ++i) {
      name += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    }
    return name;
  };
  const auto create = [&](std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = random_name();
      const int made = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (made >= 0 || errno != EEXIST) return made;
    }
    return -1;
  };
  std::string& name = *temp_name;
  FileDescriptor fd(create(name));
  if (!fd.valid()) none();
  int refusal = EEXIST;
  for (int attempt = 0; attempt < 100 && refusal == EEXIST; ++attempt) {
    std::string second = random_name();
    refusal = ::renameat2(folder, name.c_str(), folder, second.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (refusal == EINVAL || refusal == ENOSYS) {
      // No such rename on this file system: a second name is made, and renamed over.
      const FileDescriptor second_file(create(second));
      refusal = second_file.valid() && ::renameat(folder, name.c_str(), folder, second.c_str()) == 0 ? 0 : errno;
      if (refusal != 0 && second_file.valid()) ::unlinkat(folder, second.c_str(), 0);
    }
    if (refusal == 0) name = second;
  }
  if (refusal != 0) {
    RemoveTemporary(folder, DirectoryOf(target), name);
    throw ScriptError(ScriptError::kCannotCreate, path, ScriptError::Reason::kRenameRefused, SystemReason(refusal));
  }
  return fd.Release();
}

// Whether the kernel makes up the files of `fd`'s file system as they are read (/proc, /sys...): sizes say nothing.
bool SizeMeansNothing(int fd) {
  static constexpr unsigned long kMadeUpAsRead[] = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
      SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
  };
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && std::find(std::begin(kMadeUpAsRead), std::end(kMadeUpAsRead),
                                               static_cast<unsigned long>(fs.f_type)) != std::end(kMadeUpAsRead);
}

// The temporary file a signal that would end the process removes first.
struct PendingTemporary {
  int folder;
  const char* name;
};
std::atomic<const PendingTemporary*> pending_temporary{nullptr};

extern "C" void RemovePendingTemporaryAndEnd(int signal_number) {
  if (const PendingTemporary* file = pending_temporary.load()) ::unlinkat(file->folder, file->name, 0);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Holds back every signal while it lives, so that a swap is not cut midway.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Makes `file` the one a signal removes, returning the one it was; the handlers are set once.
const PendingTemporary* WatchTemporary(const PendingTemporary* file) {
  const PendingTemporary* was = pending_temporary.exchange(file);
  [[maybe_unused]] static const bool handlers_set = [] {
    const SignalsHeld held;
    struct sigaction removal = {};
    removal.sa_handler = RemovePendingTemporaryAndEnd;
    // Another ending signal waits until this one's file is removed.
    sigfillset(&removal.sa_mask);
    // All but these end the process by default (SIGXFSZ is ignored).
    static constexpr int kNotEnding[] = {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN,
                                         SIGTTOU, SIGURG,  SIGWINCH, SIGKILL, SIGXFSZ};
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
      struct sigaction old;
      if (std::ranges::find(kNotEnding, signal_number) != std::end(kNotEnding) ||
          ::sigaction(signal_number, &removal, &old) != 0) {
        continue;
      }
      // One the caller ignores (nohup) or handles (a sanitizer) stays theirs.
      if (old.sa_handler != SIG_DFL) ::sigaction(signal_number, &old, nullptr);
    }
    return true;
  }();
  return was;
}

// POSIX ACLs as extended attributes: copied whole or three entries read (no library).
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// The mode a new file made with 0666 gets in `folder`, as by `touch`: less what its default ACL denies, or the umask.
mode_t NewFileMode(const std::string& folder) {
  // A 4-byte version, then entries of a 2-byte tag, a 2-byte permission and a 4-byte id, in the machine's order.
  constexpr std::uint16_t kOwner = 0x01, kGroup = 0x04, kMask = 0x10, kOthers = 0x20;
  unsigned char acl[4 + 8 * 64];
  const ssize_t size = ::getxattr(folder.c_str(), kDefaultAcl, acl, sizeof acl);
  if (size > 4 && (size - 4) % 8 == 0) {
    int owner = -1, group = -1, mask = -1, others = -1;
    for (ssize_t at = 4; at < size; at += 8) {
      std::uint16_t tag, permission;
      std::memcpy(&tag, acl + at, 2);
      std::memcpy(&permission, acl + at + 2, 2);
      permission &= 07;
      if (tag == kOwner) owner = permission;
      if (tag == kGroup) group = permission;
      if (tag == kMask) mask = permission;
      if (tag == kOthers) others = permission;
    }
    if (owner >= 0 && group >= 0 && others >= 0) {
      return 0666 & static_cast<mode_t>(owner << 6 | (mask >= 0 ? mask : group) << 3 | others);
    }
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Fills `value` by `get(buffer, size)`, asked its size first (getxattr, listxattr): the size, or -1.
template <typename Get>
ssize_t GetSized(std::string& value, Get get) {
  ssize_t size = get(nullptr, 0);
  if (size > 0) {
    value.resize(static_cast<std::size_t>(size));
    size = get(value.data(), value.size());
  }
  if (size >= 0) value.resize(static_cast<std::size_t>(size));
  return size;
}

ssize_t GetAttribute(const std::string& path, const char* name, std::string& value) {
  return GetSized(value, [&](char* into, std::size_t room) { return ::getxattr(path.c_str(), name, into, room); });
}

// Gives the open file `to` the POSIX ACL of `from`, or none: one inherited from the folder could let in users the
// old file kept out, and without the old one the group bits would open it to the group.
void CopyAccessControl(const std::string& from, int to, const std::string& path) {
  std::string acl;
  const ssize_t size = GetAttribute(from, kAccessAcl, acl);
  // No ACL, none on this file system, or no file any more (the rename will not find it either).
  const bool none = size == 0 || (size < 0 && FailedFor({ENODATA, ENOTSUP, ENOENT, ENOTDIR}));
  if (none ? ::fremovexattr(to, kAccessAcl) == 0 || FailedFor({ENODATA, ENOTSUP})
           : size > 0 && ::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0) {
    return;
  }
  throw ScriptError(ScriptError::kCannotCreate, path, ScriptError::Reason::kAccessControlNotKept, SystemReason(errno));
}

// Copies the other extended attributes of `from` onto the open file `to` as far as allowed, as `sed -i` does.
void CopyExtendedAttributes(const std::string& from, int to, const std::string& path) {
  std::string names;
  if (GetSized(names, [&](char* into, std::size_t room) { return ::listxattr(from.c_str(), into, room); }) <= 0) return;
  std::string value;
  std::string present;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    if (std::strcmp(name, kAccessAcl) == 0) continue;
    if (GetAttribute(from, name, value) >= 0) {
      // A label the new file got by itself (from its folder) needs no setting.
      present.resize(value.size() + 1);
      const ssize_t own = ::fgetxattr(to, name, present.data(), present.size());
      if (own >= 0 && static_cast<std::size_t>(own) == value.size() && present.compare(0, value.size(), value) == 0) {
        continue;
      }
      if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0) continue;
    }
    WarnAboutSave({SaveWarning::kAttributeNotKept, path, name, SystemReason(errno)});
  }
}

// Gives the open file `fd` the owner and the group of `old`, each on its own as `sed -i` does; whether both were.
bool KeepOwnerAndGroup(int fd, const struct stat& old, const std::string& path) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return true;
  int refusal = errno;
  if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) refusal = errno;
  if (::fchown(fd, old.st_uid, static_cast<gid_t>(-1)) != 0) refusal = errno;
  struct stat now;
  if (::fstat(fd, &now) != 0) throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(errno));
  if (now.st_uid != old.st_uid && now.st_gid != old.st_gid && (old.st_mode & 077) != 0) {
    throw ScriptError(ScriptError::kCannotCreate, path,
                      ScriptError::Reason::kOwnerAndGroupNotKept, SystemReason(refusal));
  }
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Swaps the new file at `temp_path` (`written`) with `target` where the file system can (else false), and removes
// what came out if it is `expected`; if not (an editor saved meanwhile), swaps back and throws kChanged.
bool ExchangeInto(const std::string& temp_path, const std::string& target, const struct stat& written,
                  const struct stat& expected, const std::string& path) {
  // No signal may remove the temporary name while it holds the old file.
  const SignalsHeld held;
  if (::renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) throw ScriptError(ScriptError::kChanged, path);
    return false;  // EINVAL, ENOSYS, ENOTSUP...: not on this file system
  }
  struct stat swapped_out;
  if (::lstat(temp_path.c_str(), &swapped_out) == 0 && SameVersion(swapped_out, expected)) {
    ::unlink(temp_path.c_str());
    return true;
  }
  struct stat now;
  if (::lstat(target.c_str(), &now) == 0 && SameFile(now, written)) {
    ::renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
  }
  throw ScriptError(ScriptError::kChanged, path);
}

class PosixScriptFile : public ScriptFile {
 public:
  PosixScriptFile(std::string path, int fd, const struct stat& opened, std::optional<std::string> whole)
      : path_(std::move(path)),
        fd_(fd),
        opened_(opened),
        whole_(std::move(whole)),
        size_means_nothing_(S_ISREG(opened.st_mode) && SizeMeansNothing(fd)) {}

  void Read(const ScriptReader& read) override {
    const bool regular = S_ISREG(opened_.st_mode);
    if (regular && !size_means_nothing_) {
      const bool size_known = opened_.st_size > 0;
      FileSource source(fd_.get(), true, size_known ? static_cast<std::size_t>(opened_.st_size) : SIZE_MAX);
      read(source, static_cast<std::size_t>(opened_.st_size));
      // An editor saving in place meanwhile would have mixed two versions.
      struct stat now;
      if (::fstat(fd_.get(), &now) != 0 || !SameVersion(now, opened_) ||
          (size_known && source.bytes_read() != static_cast<std::size_t>(opened_.st_size))) {
        throw ScriptError(ScriptError::kChanged, path_);
      }
    } else if (whole_) {
      TextSource source(*whole_);
      read(source, whole_->size());
    } else {
      // A file of /proc or /sys is read to its end by offset, to be read again; a pipe only once.
      if (!regular && read_already_) throw ScriptError(ScriptError::kCannotOpen, path_, ScriptError::Reason::kReadableOnce);
      read_already_ = true;
      FileSource source(fd_.get(), regular, SIZE_MAX);
      read(source, 0);
    }
  }

  void CheckPathStillNamesIt() const override {
    struct stat now;
    if (::stat(path_.c_str(), &now) != 0 || !SameVersion(now, opened_)) {
      throw ScriptError(ScriptError::kChanged, path_);
    }
  }

 private:
  std::string path_;
  FileDescriptor fd_;
  struct stat opened_;
  std::optional<std::string> whole_;
  bool size_means_nothing_;
  bool read_already_ = false;
};

// The file whose owner, group, mode, ACL and attributes a new file gets (for a backup's copy, its times too).
struct Rights {
  std::string from;
  struct stat file;
  bool with_times;
};

class PosixReplacementFile : public ReplacementFile {
 public:
  PosixReplacementFile(std::string path, int fd, bool owned, std::string target = {}, int folder = -1,
                       std::string temp_name = {}, std::optional<Rights> rights = {})
      : path_(std::move(path)), target_(std::move(target)), folder_(folder), temp_name_(std::move(temp_name)),
        owned_(owned ? fd : -1), sink_(fd), rights_(std::move(rights)), pending_{folder, temp_name_.c_str()} {
    if (!temp_name_.empty()) outer_pending_ = WatchTemporary(&pending_);
  }
  ~PosixReplacementFile() override {
    if (temp_name_.empty()) return;
    if (!committed_) RemoveTemporary(folder_.get(), DirectoryOf(target_), temp_name_);
    pending_temporary.store(outer_pending_);
  }

  void Commit(const std::string& backup = {}) override;
  bool WritesDirectly() const override { return temp_name_.empty(); }

 private:
  void WriteAll(const char* data, std::size_t size) override { sink_.Write(data, size); }
  void CloseFile() override;
  void KeepBackup(const std::string& backup);
  void CopyAsBackup(const std::string& backup);

  std::string path_;    // as given, for the messages
  std::string target_;  // the file replaced, links followed
  FileDescriptor folder_;
  std::string temp_name_;  // in folder_; empty when written directly
  FileDescriptor owned_;
  FileSink sink_;
  std::optional<Rights> rights_;  // none for a new file
  PendingTemporary pending_;
  const PendingTemporary* outer_pending_ = nullptr;  // a backup's copy is made while the original's is pending
  struct stat written_ = {};   // the new file, once closed
  std::optional<struct stat> expected_;  // the file it replaces, as it was then
  bool flush_ = true;
  bool committed_ = false;
};

std::unique_ptr<PosixReplacementFile> OpenReplacementFile(const std::string& path, Replacing what,
                                                          std::optional<Rights> rights = {}) {
  if (path.empty()) throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(ENOENT));
  // The one look at the file before the temporary file is made (a device's is checked again once open).
  struct stat old_file;
  const bool replaces_file = ::stat(path.c_str(), &old_file) == 0;
  // A loop of links leads to no file: none is made at the end of it.
  if (!replaces_file && errno == ELOOP) throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(ELOOP));
  const auto [target, own] = FollowLinks(path, what == Replacing::kOutput ? &path : nullptr);
  if (own >= 0) {
    // Written through as it stands, at its offset; read-only, it fails as a write to it would.
    const int flags = ::fcntl(own, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(flags < 0 ? errno : EBADF));
    }
    return std::make_unique<PosixReplacementFile>(path, own, false);
  }
  if (replaces_file && !S_ISREG(old_file.st_mode)) {
    if (S_ISDIR(old_file.st_mode)) throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(EISDIR));
    // A device or FIFO cannot be renamed over; one made a regular file since the look is not written in place.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid() || ::fstat(fd.get(), &old_file) != 0) {
      throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(errno));
    }
    if (S_ISREG(old_file.st_mode)) throw ScriptError(ScriptError::kCannotCreate, path);
    return std::make_unique<PosixReplacementFile>(path, fd.Release(), true);
  }
  // Replacing goes by the folder's rights: a file its user may not write (root may) is not replaced either.
  if (replaces_file && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw ScriptError(ScriptError::kCannotCreate, path, SystemReason(errno));
  }

  // The temporary file is made and removed through its folder, even one moved meanwhile; the rename goes by path:
  // a target whose folder moved is no longer there to replace.
  const std::string folder_path = DirectoryOf(target);
  const int listable = ::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FileDescriptor folder(listable >= 0 ? listable : ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string temp_name;
  FileDescriptor fd(CreateTemporaryBeside(target, folder.get(), path, &temp_name));
  if (!rights && replaces_file) rights = Rights{target, old_file, false};
  return std::make_unique<PosixReplacementFile>(path, fd.Release(), true, target, folder.Release(), temp_name,
                                                std::move(rights));
}

void PosixReplacementFile::CloseFile() {
  if (temp_name_.empty()) {
    // A device is closed, its failure reported; a descriptor of this process stays open as it was.
    if (owned_.valid() && !owned_.Close()) throw ScriptError(ScriptError::kWriteFailed);
    return;
  }
  // Owner and group first, as changing them clears set-id bits, which are restored only on a file of the old
  // owner and group (set-user-id would run it as the converting user).
  if (rights_) {
    mode_t mode = rights_->file.st_mode & 07777;
    if (!KeepOwnerAndGroup(owned_.get(), rights_->file, path_) && (mode & (S_ISUID | S_ISGID)) != 0) {
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      WarnAboutSave({SaveWarning::kSetIdDropped, path_, {}, {}});
    }
    ::fchmod(owned_.get(), mode);
    CopyAccessControl(rights_->from, owned_.get(), path_);
    CopyExtendedAttributes(rights_->from, owned_.get(), path_);
    if (rights_->with_times) {
      const struct timespec times[2] = {rights_->file.st_atim, rights_->file.st_mtim};
      ::futimens(owned_.get(), times);
    }
  } else {
    ::fchmod(owned_.get(), NewFileMode(DirectoryOf(target_)));
  }
  // A crash must never leave an empty or partial file where a script was: the data goes to disk before the
  // rename, unless ext4 writes it first for a replaced file (a new file's script may be deleted next).
  flush_ = !(rights_ && FileSystemOrdersDataBeforeRename(owned_.get()));
  if (flush_ && ::fsync(owned_.get()) != 0) throw ScriptError(ScriptError::kWriteFailed);
  // ext4 starts that write at a rename over a file, not at an exchange.
  if (!flush_) ::sync_file_range(owned_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  if (::fstat(owned_.get(), &written_) != 0 || !owned_.Close()) throw ScriptError(ScriptError::kWriteFailed);
  if (struct stat now; rights_ && ::stat(target_.c_str(), &now) == 0) expected_ = now;
}

void PosixReplacementFile::Commit(const std::string& backup) {
  if (committed_) return;
  Close();
  if (temp_name_.empty()) return;
  if (!backup.empty() && rights_) KeepBackup(backup);
  const std::string temp_path = DirectoryOf(target_) + "/" + temp_name_;
  if (!(expected_ && ExchangeInto(temp_path, target_, written_, *expected_, path_)) &&
      ::rename(temp_path.c_str(), target_.c_str()) != 0) {
    throw ScriptError(ScriptError::kCannotCreate, path_, SystemReason(errno));
  }
  committed_ = true;
  pending_temporary.store(outer_pending_);
  if (flush_) ::fsync(folder_.get());  // best effort: the rename itself has already happened
}

void PosixReplacementFile::KeepBackup(const std::string& backup) {
  if (::linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, backup.c_str(), 0) == 0) return;
  if (errno == EEXIST) {
    // The old backup must not be gone before the new one is there: a link beside it is renamed over it.
    std::string base = BaseNameOf(backup);
    base.resize(std::min<std::size_t>(base.size(), 200));
    const std::string folder = DirectoryOf(backup);
    const std::string prefix = (folder == "/" ? "" : folder) + "/." + base + ".ibconv-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string link = prefix + "-" + std::to_string(attempt);
      if (::linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, link.c_str(), 0) == 0) {
        const int renamed = ::rename(link.c_str(), backup.c_str()) == 0 ? 0 : errno;
        // Over a name of the same file, rename does nothing and leaves both.
        ::unlink(link.c_str());
        if (renamed != 0) throw ScriptError::BackupFailed(backup, path_, SystemReason(renamed));
        return;
      }
      if (errno != EEXIST) break;
    }
  }
  // Another file system, or one without hard links (or with no more for this file).
  if (FailedFor({EXDEV, EPERM, EMLINK, ENOTSUP, EOPNOTSUPP})) return CopyAsBackup(backup);
  throw ScriptError::BackupFailed(backup, path_, SystemReason(errno));
}

void PosixReplacementFile::CopyAsBackup(const std::string& backup) {
  try {
    const FileDescriptor in(::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat original;
    if (!in.valid() || ::fstat(in.get(), &original) != 0) {
      throw ScriptError(ScriptError::kCannotCreate, backup, SystemReason(errno));
    }
    const std::unique_ptr<PosixReplacementFile> copy =
        OpenReplacementFile(backup, Replacing::kOutput, Rights{target_, original, true});
    if (!ReadEach(in.get(), [&](const char* data, std::size_t size) { copy->Write(data, size); })) {
      throw ScriptError(ScriptError::kCannotCreate, backup, SystemReason(errno));
    }
    copy->Commit();
  } catch (const ScriptError& error) {
    throw ScriptError::BackupFailed(backup, path_, error);
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  PathKind KindOfPath(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 && !(errno == ENAMETOOLONG && StatByParts(path, &st))) {
      return PathKind::kMissing;
    }
    return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kFile;
  }

  std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads) override {
    // Refused as a read of the descriptor would be: opened anew, a write-only standard input could read as empty.
    if (const int own = FollowLinks(path).descriptor; own >= 0) {
      if (const int flags = ::fcntl(own, F_GETFL); flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
        throw ScriptError(ScriptError::kCannotOpen, path, SystemReason(EBADF));
      }
    }
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) throw ScriptError(ScriptError::kCannotOpen, path, SystemReason(errno));
    if (S_ISDIR(st.st_mode)) throw ScriptError(ScriptError::kCannotOpen, path, SystemReason(EISDIR));
    std::optional<std::string> whole;
    if (!S_ISREG(st.st_mode) && reads == ScriptReads::kAgain && !ReadToEnd(fd.get(), whole.emplace())) {
      throw ScriptError(ScriptError::kReadFailed);
    }
    return std::make_unique<PosixScriptFile>(path, fd.Release(), st, std::move(whole));
  }

  std::unique_ptr<ScriptFile> OpenStandardInput() override {
    return OpenScript("/dev/stdin", ScriptReads::kOnce);
  }

  std::string PathOfStandardStream(StandardStream which) override {
    return which == StandardStream::kInput ? "/dev/stdin" : "/dev/stdout";
  }

  OutputOfScript OutputOf(const std::string& output, const std::string& script) override {
    OutputOfScript seen;
    const LinkEnd output_end = FollowLinks(output);
    // A name of a descriptor of this process is never another name's entry.
    LinkEnd script_end = output_end;
    if (output != script && output_end.descriptor < 0) script_end = FollowLinks(script);
    const bool named_alike = output == script || (output_end.descriptor < 0 && script_end.descriptor < 0 &&
                                                  BaseNameOf(output_end.path) == BaseNameOf(script_end.path));
    // Most outputs are neither named as the script nor a descriptor: the script is not looked at then.
    if (!named_alike && output_end.descriptor < 0) return seen;
    struct stat script_file, output_file, output_folder, script_folder;
    const bool found = ::stat(script.c_str(), &script_file) == 0;
    const bool regular = found && S_ISREG(script_file.st_mode);
    seen.is_open_script = output_end.descriptor >= 0 && regular && ::fstat(output_end.descriptor, &output_file) == 0 &&
                          SameFile(output_file, script_file);
    seen.in_place = output == script ||
                    (named_alike && regular && ::stat(DirectoryOf(output_end.path).c_str(), &output_folder) == 0 &&
                     ::stat(DirectoryOf(script_end.path).c_str(), &script_folder) == 0 &&
                     SameFile(output_folder, script_folder));
    if (seen.in_place && script_end.descriptor >= 0) {
      seen.not_in_place = ScriptError(ScriptError::kNotInPlace, script, ScriptError::Reason::kNamesOpenDescriptor);
    } else if (seen.in_place && found && !regular) {
      seen.not_in_place = ScriptError(ScriptError::kNotInPlace, script, ScriptError::Reason::kNotRegularFile);
    }
    return seen;
  }

  std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path, Replacing what) override {
    return OpenReplacementFile(path, what);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}

}  // namespace ibconv
