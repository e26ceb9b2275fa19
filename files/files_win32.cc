// The system seam on Windows: every system call of the program outside the
// window, through the UTF-16 ("W") functions. Paths arrive as UTF-8 and become
// UTF-16 here; the script's bytes are read and written as they are (no text
// mode, no code page).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "files/file_system.h"
#include "conversion/script_error.h"
#include "files/utf16_win32.h"

namespace ibconv {

namespace {

/// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  /// Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  /// Closes now and reports whether the close succeeded.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The UTF-16 path the system is given for `path`: the path itself while it is
// short, else its full form with the \\?\ prefix, which lifts the limit of
// MAX_PATH (260) characters. Leaves prefixed and device paths alone.
std::wstring SystemPath(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  // CreateDirectoryW stops 12 characters short of MAX_PATH; so does this.
  if (path.size() < MAX_PATH - 12) return path;
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The full path of `path`, with backslashes; empty when it has none.
std::wstring FullPath(const std::wstring& path) {
  const std::wstring given = SystemPath(path);
  const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

// Why a script could not be opened, after the system's `error`, in the words
// the POSIX build says it in where there are such words; `path` is the
// script's, for a folder, which Windows reports as a denied access.
std::string OpenFailureReason(DWORD error, const std::wstring& path) {
  static constexpr std::pair<DWORD, const char*> kReasons[] = {
      {ERROR_FILE_NOT_FOUND, "No such file or directory"},
      {ERROR_PATH_NOT_FOUND, "No such file or directory"},
      {ERROR_INVALID_NAME, "No such file or directory"},
      {ERROR_BAD_NETPATH, "No such file or directory"},
      {ERROR_INVALID_DRIVE, "No such file or directory"},
      {ERROR_ACCESS_DENIED, "Permission denied"},
      {ERROR_SHARING_VIOLATION, "in use by another program"},
      {ERROR_LOCK_VIOLATION, "in use by another program"},
      {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
  };
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "Is a directory";
  }
  for (const auto& [code, reason] : kReasons) {
    if (code == error) return reason;
  }
  return SystemReason(error);
}

// Whether `path` names the console by one of its names.
bool NamesTheConsole(std::wstring_view path) {
  if (path.starts_with(L"\\\\.\\")) path.remove_prefix(4);
  static constexpr std::wstring_view kNames[] = {L"CON", L"CONIN$", L"CONOUT$"};
  return std::any_of(std::begin(kNames), std::end(kNames), [path](std::wstring_view name) {
    return path.size() == name.size() && ::CompareStringOrdinal(path.data(), static_cast<int>(path.size()),
                                                                name.data(), static_cast<int>(name.size()),
                                                                TRUE) == CSTR_EQUAL;
  });
}

// How a path uses one of the names Windows keeps for its devices in every
// folder: not at all, bare (the whole path is the name), or as a file's name.
enum class DeviceName { kNone, kBare, kAsFileName };

// Whether `a` and `b` are the same text but for case.
bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// How `path` uses a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9), in any case, with any extension, in any folder: aux.sql and
// C:\x\nul.txt name a device, not a file. A path that starts \\?\ or \\.\ (a
// file or a device by its own name) is left alone.
DeviceName ReservedDeviceNameIn(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return DeviceName::kNone;
  std::wstring_view name = path.substr(path.find_last_of(L"\\/") + 1);
  if (name.size() == path.size() && name.size() >= 2 && name[1] == L':') name.remove_prefix(2);  // C:aux.sql
  // The device's name runs to the first dot or colon, less the spaces
  // before it; the digit of COM and LPT may be a superscript one.
  std::wstring_view base = name.substr(0, name.find_first_of(L".:"));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  static constexpr std::wstring_view kNames[] = {L"CON", L"PRN", L"AUX", L"NUL"};
  static constexpr std::wstring_view kNumbered[] = {L"COM", L"LPT"};
  static constexpr std::wstring_view kDigits = L"123456789\u00B9\u00B2\u00B3";
  const auto is = [base](std::wstring_view device) { return SameNoCase(base, device); };
  const auto is_numbered = [base](std::wstring_view device) {
    return base.size() == 4 && SameNoCase(base.substr(0, 3), device) && kDigits.find(base[3]) != kDigits.npos;
  };
  if (std::none_of(std::begin(kNames), std::end(kNames), is) &&
      std::none_of(std::begin(kNumbered), std::end(kNumbered), is_numbered)) {
    return DeviceName::kNone;
  }
  return base.size() == path.size() ? DeviceName::kBare : DeviceName::kAsFileName;
}

// The reason given for refusing a path that uses a reserved device name.

// Whether `path` names something that is not a file on a disk: a device (NUL,
// CON, COM1...) or a pipe. A named pipe is told by its name: opening it would
// take one of its connections.
bool IsDevice(const std::wstring& path) {
  if (path.empty()) return false;
  if (NamesTheConsole(path)) return true;
  if (path.size() > 9 && ::CompareStringOrdinal(path.data(), 9, L"\\\\.\\pipe\\", 9, TRUE) == CSTR_EQUAL) {
    return true;
  }
  const Handle handle(::CreateFileW(SystemPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return false;
  const DWORD type = ::GetFileType(handle.get());
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// Writes to a handle.
class HandleSink : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle) : handle_(handle) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(handle_, data, piece, &written, nullptr) || written == 0) {
        throw ScriptError(ScriptError::kWriteFailed);
      }
      data += written;
      size -= written;
    }
  }

 private:
  HANDLE handle_;
};

// Reads a file on disk from its start by offset, so the handle can be read
// again, counting what it reads.
class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE handle) : handle_(handle) {}
  std::size_t Read(char* into, std::size_t room) override {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(bytes_read_);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(bytes_read_) >> 32);
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
    if (!::ReadFile(handle_, into, piece, &got, &at) && ::GetLastError() != ERROR_HANDLE_EOF) {
      throw ScriptError(ScriptError::kReadFailed);
    }
    bytes_read_ += got;
    return got;
  }
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  HANDLE handle_;
  std::size_t bytes_read_ = 0;
};

// Reads a pipe or device as it comes: what it gave is gone.
class StreamSource : public ByteSource {
 public:
  explicit StreamSource(HANDLE handle) : handle_(handle) {}
  std::size_t Read(char* into, std::size_t room) override {
    DWORD got = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
    if (!::ReadFile(handle_, into, piece, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer closed its end
      throw ScriptError(ScriptError::kReadFailed);
    }
    return got;
  }

 private:
  HANDLE handle_;
};

/// All that `handle` gives, up to its end.
std::string ReadWhole(HANDLE handle) {
  StreamSource source(handle);
  std::string whole;
  char block[64 << 10];
  while (const std::size_t got = source.Read(block, sizeof block)) whole.append(block, got);
  return whole;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Whether two looks at a file saw the same file, in the same version.
bool SameVersion(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow && SizeOf(a) == SizeOf(b) && SameTime(a.ftLastWriteTime, b.ftLastWriteTime);
}

// An open script: a file on disk read from its start each time; a device or
// pipe read once as it comes, or read whole at the opening to be read again.
// No other program may write the file while it is open (it is shared for
// reading only); the check after each read stays for what that rule does not
// cover, such as a file on a network share.
class Win32ScriptFile : public ScriptFile {
 public:
  Win32ScriptFile(std::string path, HANDLE handle, bool on_disk, const BY_HANDLE_FILE_INFORMATION& opened,
                  std::optional<std::string> whole)
      : path_(std::move(path)), handle_(handle), on_disk_(on_disk), opened_(opened), whole_(std::move(whole)) {}

  void Read(const ScriptReader& read) override {
    if (whole_) {
      TextSource source(*whole_);
      read(source, whole_->size());
      return;
    }
    if (!on_disk_) {
      // What a pipe gave is gone: reading it again would give something else.
      if (read_already_) throw ScriptError(ScriptError::kCannotOpen, path_, ScriptError::Reason::kReadableOnce);
      read_already_ = true;
      StreamSource source(handle_.get());
      read(source, 0);
      return;
    }
    HandleSource source(handle_.get());
    read(source, static_cast<std::size_t>(SizeOf(opened_)));
    BY_HANDLE_FILE_INFORMATION after;
    if (!::GetFileInformationByHandle(handle_.get(), &after) || SizeOf(after) != SizeOf(opened_) ||
        source.bytes_read() != SizeOf(opened_) || !SameTime(after.ftLastWriteTime, opened_.ftLastWriteTime)) {
      throw ScriptError(ScriptError::kChanged, path_);
    }
  }

  void CheckPathStillNamesIt() const override {
    const std::optional<std::wstring> wide = Utf16FromUtf8(path_);
    const Handle now(wide ? ::CreateFileW(SystemPath(*wide).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                          : INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    if (!now.valid() || !::GetFileInformationByHandle(now.get(), &info) || !SameVersion(info, opened_)) {
      throw ScriptError(ScriptError::kChanged, path_);
    }
  }

 private:
  std::string path_;
  Handle handle_;
  bool on_disk_;
  BY_HANDLE_FILE_INFORMATION opened_;
  std::optional<std::string> whole_;
  bool read_already_ = false;
};

// The temporary file being written, for the console's Ctrl+C, Ctrl+Break and
// close events to remove before the process ends; one at a time, since saves
// are not run side by side. The handler runs on a thread of its own, so a
// mutex keeps it from meeting the file half-closed or half-renamed.
struct PendingTemporary {
  std::mutex mutex;
  HANDLE handle = INVALID_HANDLE_VALUE;  // while the file is open
  std::wstring path;                     // once it is closed, until it is renamed
};
PendingTemporary pending;

// Marks `handle`'s file for deletion when it is closed; its share mode does
// not matter, as it would to DeleteFileW.
bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Removes the temporary file and ends the process with the status Windows
// gives a run ended from its console (Wine's own default ends it with 0,
// which would read as success). The lock is kept to the end: the save stops
// where it stands.
BOOL WINAPI RemovePendingTemporaryAndEnd(DWORD /*event*/) {
  pending.mutex.lock();
  if (pending.handle != INVALID_HANDLE_VALUE) {
    DeleteOnClose(pending.handle);  // the ending process closes it
  } else if (!pending.path.empty()) {
    ::DeleteFileW(pending.path.c_str());
  }
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A temporary file from its creation until it is renamed into place or
// removed; removed on the console's ending events meanwhile.
class TemporaryFile {
 public:
  TemporaryFile(HANDLE handle, std::wstring path) : handle_(handle), path_(std::move(path)) {
    {
      std::lock_guard lock(pending.mutex);
      pending.handle = handle_;
      pending.path = path_;
    }
    ::SetConsoleCtrlHandler(RemovePendingTemporaryAndEnd, TRUE);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!renamed_) Remove();
    ::SetConsoleCtrlHandler(RemovePendingTemporaryAndEnd, FALSE);
    std::lock_guard lock(pending.mutex);
    pending.handle = INVALID_HANDLE_VALUE;
    pending.path.clear();
  }
  HANDLE handle() const { return handle_; }
  /// Closes the file, which stays for the rename; false when the close failed.
  bool Close() {
    std::lock_guard lock(pending.mutex);
    pending.handle = INVALID_HANDLE_VALUE;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }
  /// Renames the closed file to `target`, replacing what is there; false
  /// when that failed. Once renamed, there is nothing left to remove.
  bool RenameTo(const std::wstring& target) {
    std::lock_guard lock(pending.mutex);
    renamed_ = ::MoveFileExW(SystemPath(path_).c_str(), SystemPath(target).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (renamed_) pending.path.clear();
    return renamed_;
  }
  // Puts the file in place of `target`, which ReplaceFileW itself moves to
  // `backup` (replacing what that names): the original as it was, bytes,
  // rights and times.
  bool ReplaceKeeping(const std::wstring& target, const std::wstring& backup) {
    std::lock_guard lock(pending.mutex);
    renamed_ = ::ReplaceFileW(SystemPath(target).c_str(), SystemPath(path_).c_str(), SystemPath(backup).c_str(),
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    if (renamed_) pending.path.clear();
    return renamed_;
  }

 private:
  void Remove() {
    std::lock_guard lock(pending.mutex);
    if (handle_ != INVALID_HANDLE_VALUE) {
      DeleteOnClose(handle_);
      ::CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    } else {
      ::DeleteFileW(path_.c_str());
    }
    pending.handle = INVALID_HANDLE_VALUE;
    pending.path.clear();
  }

  HANDLE handle_;
  std::wstring path_;
  bool renamed_ = false;
};

// What the temporary file is opened for: written, removed if need be, and
// given the security of the file it replaces.
constexpr DWORD kTemporaryAccess = GENERIC_WRITE | DELETE;
constexpr DWORD kSecurityAccess = WRITE_DAC | WRITE_OWNER | READ_CONTROL;

// The security calls of ntdll, which every process has loaded already:
// advapi32's would load a DLL more at each start (tests/windows_dlls.sh).
using SecurityQuery = LONG(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, ULONG, PULONG);
using SecuritySetting = LONG(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
using StatusToError = ULONG(WINAPI*)(LONG);
template <typename Function>
Function FromNtdll(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

// The security descriptor (owner and DACL) of the file at `path`, self-
// relative; empty, with the error left for GetLastError, when it cannot be
// read.
std::string SecurityOf(const std::wstring& path) {
  constexpr SECURITY_INFORMATION kWanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  static const auto query = FromNtdll<SecurityQuery>("NtQuerySecurityObject");
  static const auto to_error = FromNtdll<StatusToError>("RtlNtStatusToDosError");
  if (query == nullptr || to_error == nullptr) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return {};
  }
  const Handle file(::CreateFileW(path.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return {};
  ULONG needed = 0;
  query(file.get(), kWanted, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::string descriptor(needed, '\0');
  if (const LONG status = query(file.get(), kWanted, descriptor.data(), needed, &needed); status < 0) {
    ::SetLastError(to_error(status));
    return {};
  }
  return descriptor;
}

// Gives the open file `handle` the DACL of the security descriptor
// `descriptor`, and its owner where this user may give the file that owner,
// as ReplaceFileW keeps the replaced file's: a private script stays private,
// not open to whatever its folder grants new files. Throws "Cannot create
// file <path> (its access control list cannot be kept: <reason>)" where the
// DACL cannot be set.
void KeepSecurity(HANDLE handle, const std::string& descriptor, const std::string& path) {
  static const auto set = FromNtdll<SecuritySetting>("NtSetSecurityObject");
  static const auto to_error = FromNtdll<StatusToError>("RtlNtStatusToDosError");
  const auto sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<char*>(descriptor.data()));
  if (set == nullptr || to_error == nullptr) {
    throw ScriptError(ScriptError::kCannotCreate, path,
                      ScriptError::Reason::kAccessControlNotKept, SystemReason(ERROR_NOT_SUPPORTED));
  }
  if (set(handle, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd) >= 0) return;
  const LONG status = set(handle, DACL_SECURITY_INFORMATION, sd);
  if (status >= 0) return;
  throw ScriptError(ScriptError::kCannotCreate, path,
                    ScriptError::Reason::kAccessControlNotKept, SystemReason(to_error(status)));
}

// Creates a new file with a random name beside the file at the full path
// `target`, open for writing and shared with no one; sets `temp_path` to its
// full path. Returns an invalid handle, with the error left for
// GetLastError, when no such file can be made.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring* temp_path) {
  static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  constexpr std::size_t kRandomLength = 8;
  // A name takes at most 255 UTF-16 units: a long one is cut to leave room
  // for the dot, the ".ibconv-" and the random part, never inside a pair.
  constexpr std::size_t kNameMax = 255;
  const std::size_t slash = target.find_last_of(L'\\');
  std::wstring base = target.substr(slash + 1);
  base.resize(std::min(base.size(), kNameMax - std::wcslen(L"..ibconv-") - kRandomLength));
  if (!base.empty() && base.back() >= 0xD800 && base.back() <= 0xDBFF) base.pop_back();
  const std::wstring prefix = target.substr(0, slash + 1) + L"." + base + L".ibconv-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = prefix;
    for (std::size_t i = 0; i < kRandomLength; ++i) candidate += kAlphabet[random() % (std::size(kAlphabet) - 1)];
    // Open to have its security set at the end (the owner may always set
    // the DACL; giving the file the old one's owner may also be allowed),
    // and, where the folder's rights grant less, as a plain file.
    HANDLE handle = ::CreateFileW(SystemPath(candidate).c_str(), kTemporaryAccess | kSecurityAccess, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
      handle = ::CreateFileW(SystemPath(candidate).c_str(), kTemporaryAccess | WRITE_DAC | READ_CONTROL, 0,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle != INVALID_HANDLE_VALUE) {
      *temp_path = candidate;
      return handle;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Opens the device or pipe `wide` (named `path`) to be written directly.
HANDLE OpenDirectly(const std::string& path, const std::wstring& wide) {
  Handle handle(::CreateFileW(SystemPath(wide).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!handle.valid()) throw ScriptError(ScriptError::kCannotCreate, path, OpenFailureReason(::GetLastError(), wide));
  // Made a file on disk since it was looked at: that one is not written in place.
  if (::GetFileType(handle.get()) == FILE_TYPE_DISK) throw ScriptError(ScriptError::kCannotCreate, path);
  return handle.Release();
}

// The attributes a replacing file takes over from the file it replaces.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A file written in place of another (see ReplacementFile): directly into a
// device or pipe, or into a temporary file beside the target that the commit
// renames over it.
class Win32ReplacementFile : public ReplacementFile {
 public:
  static std::unique_ptr<ReplacementFile> Open(const std::string& path);

  // Written directly into the device or pipe open at `device`.
  Win32ReplacementFile(std::string path, HANDLE device)
      : path_(std::move(path)), device_(device), sink_(device) {}
  // Written into the temporary file `temp` in place of `target`, whose
  // attributes were `old_attributes` (INVALID_FILE_ATTRIBUTES for none).
  Win32ReplacementFile(std::string path, std::wstring target, std::unique_ptr<TemporaryFile> temp,
                       DWORD old_attributes)
      : path_(std::move(path)), target_(std::move(target)), temp_(std::move(temp)), sink_(temp_->handle()),
        old_attributes_(old_attributes) {}

  void Commit(const std::string& backup = {}) override;
  bool WritesDirectly() const override { return temp_ == nullptr; }

 private:
  void WriteAll(const char* data, std::size_t size) override { sink_.Write(data, size); }
  void CloseFile() override;

  std::string path_;     // as given, for the messages
  std::wstring target_;  // full path of the file replaced
  Handle device_;
  std::unique_ptr<TemporaryFile> temp_;  // null when written directly
  HandleSink sink_;
  DWORD old_attributes_ = INVALID_FILE_ATTRIBUTES;
  bool committed_ = false;
};

void Win32ReplacementFile::CloseFile() {
  if (temp_ == nullptr) {
    if (!device_.Close()) throw ScriptError(ScriptError::kWriteFailed);
    return;
  }
  if (old_attributes_ != INVALID_FILE_ATTRIBUTES) {
    // Read as late as it can be, as the file is now. A file system that keeps
    // no security (FAT), or a file gone meanwhile, has none to keep; one that
    // cannot be read is not replaced by a file that may grant more.
    const std::string security = SecurityOf(SystemPath(target_));
    const DWORD error = security.empty() ? ::GetLastError() : ERROR_SUCCESS;
    if (!security.empty()) {
      KeepSecurity(temp_->handle(), security, path_);
    } else if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION && error != ERROR_FILE_NOT_FOUND &&
               error != ERROR_PATH_NOT_FOUND) {
      throw ScriptError(ScriptError::kCannotCreate, path_, ScriptError::Reason::kAccessControlNotKept, SystemReason(error));
    }
  }
  if (old_attributes_ != INVALID_FILE_ATTRIBUTES && (old_attributes_ & kKeptAttributes)) {
    FILE_BASIC_INFO basic = {};  // times left at zero: unchanged
    basic.FileAttributes = old_attributes_ & kKeptAttributes;
    ::SetFileInformationByHandle(temp_->handle(), FileBasicInfo, &basic, sizeof basic);
  }
  // A crash must never leave an empty or partial file where a script was.
  // Windows gives no way to tell whether a file system writes a file's data
  // before a rename of it, so it is always flushed first; the rename itself
  // is written through.
  if (!::FlushFileBuffers(temp_->handle())) throw ScriptError(ScriptError::kWriteFailed);
  if (!temp_->Close()) throw ScriptError(ScriptError::kWriteFailed);
}

void Win32ReplacementFile::Commit(const std::string& backup) {
  if (committed_) return;
  Close();
  if (temp_ != nullptr && !backup.empty() && ::GetFileAttributesW(SystemPath(target_).c_str()) != INVALID_FILE_ATTRIBUTES) {
    const std::optional<std::wstring> wide = Utf16FromUtf8(backup);
    if (!wide || !temp_->ReplaceKeeping(target_, *wide)) {
      const DWORD error = wide ? ::GetLastError() : ERROR_INVALID_NAME;
      throw ScriptError::BackupFailed(backup, path_, OpenFailureReason(error, wide ? *wide : target_));
    }
    committed_ = true;
    return;
  }
  if (temp_ != nullptr && !temp_->RenameTo(target_)) {
    throw ScriptError(ScriptError::kCannotCreate, path_, OpenFailureReason(::GetLastError(), target_));
  }
  committed_ = true;
}

// The system's file system on Windows: its methods are the program's calls
// of the system on files, each below, after the parts they share.
class Win32FileSystem final : public FileSystem {
 public:
  PathKind KindOfPath(const std::string& path) override;
  std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads = ScriptReads::kOnce) override;
  std::unique_ptr<ScriptFile> OpenStandardInput() override;
  std::string PathOfStandardStream(StandardStream) override { return {}; }
  OutputOfScript OutputOf(const std::string& output, const std::string& script) override;
  std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                   Replacing what = Replacing::kOutput) override;
};

}  // namespace

PathKind Win32FileSystem::KindOfPath(const std::string& path) {
  const std::optional<std::wstring> wide = Utf16FromUtf8(path);
  if (!wide || wide->empty()) return PathKind::kMissing;
  const DWORD attributes = ::GetFileAttributesW(SystemPath(*wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsDevice(*wide) ? PathKind::kFile : PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

std::unique_ptr<ScriptFile> Win32FileSystem::OpenScript(const std::string& path, ScriptReads reads) {
  const std::optional<std::wstring> wide = Utf16FromUtf8(path);
  // A name that is not UTF-8 names no file here.
  if (!wide || wide->empty()) throw ScriptError(ScriptError::kCannotOpen, path, OpenFailureReason(ERROR_FILE_NOT_FOUND, L""));
  // What aux.sql or com1.sql opens is a port whose reading may never end.
  if (ReservedDeviceNameIn(*wide) == DeviceName::kAsFileName) {
    throw ScriptError(ScriptError::kCannotOpen, path, ScriptError::Reason::kReservedDeviceName);
  }
  // Shared for reading only: no other program may write the script while it
  // is open, as with the program this one replaces.
  Handle handle(::CreateFileW(SystemPath(*wide).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid()) throw ScriptError(ScriptError::kCannotOpen, path, OpenFailureReason(::GetLastError(), *wide));
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool on_disk = ::GetFileType(handle.get()) == FILE_TYPE_DISK;
  std::optional<std::string> whole;
  if (on_disk) {
    if (!::GetFileInformationByHandle(handle.get(), &info)) {
      throw ScriptError(ScriptError::kCannotOpen, path, OpenFailureReason(::GetLastError(), *wide));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw ScriptError(ScriptError::kCannotOpen, path, "Is a directory");
  } else if (reads == ScriptReads::kAgain) {
    whole = ReadWhole(handle.get());
  }
  return std::make_unique<Win32ScriptFile>(path, handle.Release(), on_disk, info, std::move(whole));
}

// Windows has no path for standard input: its handle, read as a pipe is,
// whatever it is (a redirected file is read on from where it stands).
std::unique_ptr<ScriptFile> Win32FileSystem::OpenStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE own = INVALID_HANDLE_VALUE;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    throw ScriptError(ScriptError::kCannotOpen, kStandardStream);
  }
  return std::make_unique<Win32ScriptFile>(kStandardStream, own, false, BY_HANDLE_FILE_INFORMATION{}, std::nullopt);
}

namespace {

/// The identity of the folder that holds the entry `path` names (its
/// volume and index), and the entry's own name; false if the folder cannot
/// be opened.
bool EntryOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& folder, std::wstring& name) {
  const std::optional<std::wstring> wide = Utf16FromUtf8(path);
  if (!wide || wide->empty() || IsDevice(*wide)) return false;
  const std::wstring full = FullPath(*wide);
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == full.size()) return false;
  name = full.substr(slash + 1);
  // The folder with its separator, so that "C:\" stays the drive's root.
  const Handle handle(::CreateFileW(SystemPath(full.substr(0, slash + 1)).c_str(), 0, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid() && ::GetFileInformationByHandle(handle.get(), &folder);
}

}  // namespace

// The same entry: the same folder, opened through whatever links lead to
// it, and the same name in it, as Windows compares names: without regard to
// case. The output is never the open script: that is opened shared for
// reading only, so an output open on it for writing, the one way to write
// into it here, makes that opening fail.
OutputOfScript Win32FileSystem::OutputOf(const std::string& output, const std::string& script) {
  BY_HANDLE_FILE_INFORMATION output_folder, script_folder;
  std::wstring output_name, script_name;
  OutputOfScript seen;
  seen.in_place = output == script ||
                  (EntryOf(output, output_folder, output_name) && EntryOf(script, script_folder, script_name) &&
                   output_folder.dwVolumeSerialNumber == script_folder.dwVolumeSerialNumber &&
                   output_folder.nFileIndexHigh == script_folder.nFileIndexHigh &&
                   output_folder.nFileIndexLow == script_folder.nFileIndexLow && SameNoCase(output_name, script_name));
  const std::optional<std::wstring> wide = Utf16FromUtf8(script);
  if (!seen.in_place || !wide) return seen;
  if (ReservedDeviceNameIn(*wide) == DeviceName::kAsFileName) {
    seen.not_in_place = ScriptError(ScriptError::kCannotCreate, script, ScriptError::Reason::kReservedDeviceName);
  } else if (IsDevice(*wide)) {
    seen.not_in_place = ScriptError(ScriptError::kNotInPlace, script, ScriptError::Reason::kNotRegularFile);
  }
  return seen;
}

// Names planted by another user are a POSIX shared folder's hazard: a
// Windows folder's ACL says who may make and replace names in it.
std::unique_ptr<ReplacementFile> Win32FileSystem::OpenReplacement(const std::string& path, Replacing /*what*/) {
  return Win32ReplacementFile::Open(path);
}

FileSystem& SystemFileSystem() {
  static Win32FileSystem system;
  return system;
}

std::unique_ptr<ReplacementFile> Win32ReplacementFile::Open(const std::string& path) {
  const std::optional<std::wstring> wide = Utf16FromUtf8(path);
  // A name that is not UTF-8 names no file here, as an empty one.
  if (!wide || wide->empty()) throw ScriptError(ScriptError::kCannotCreate, path, OpenFailureReason(ERROR_INVALID_NAME, L""));
  // A device is written only when named on purpose: the bare NUL discards
  // the output; aux.sql or CON as an output is a slip that would lose it.
  const DeviceName device_name = ReservedDeviceNameIn(*wide);
  if (device_name == DeviceName::kAsFileName ||
      (device_name == DeviceName::kBare && !SameNoCase(*wide, L"NUL"))) {
    throw ScriptError(ScriptError::kCannotCreate, path, ScriptError::Reason::kReservedDeviceName);
  }
  if (IsDevice(*wide)) return std::make_unique<Win32ReplacementFile>(path, OpenDirectly(path, *wide));
  const std::wstring target = FullPath(*wide);
  // A name ending in a backslash is a folder's, or no file's.
  if (target.empty() || target.back() == L'\\') {
    const DWORD attributes = ::GetFileAttributesW(SystemPath(target).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    throw ScriptError(ScriptError::kCannotCreate, path,
                      OpenFailureReason(folder ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND, target));
  }
  const DWORD old_attributes = ::GetFileAttributesW(SystemPath(target).c_str());
  // A read-only file is not replaced behind its owner's back, although its
  // folder would allow it; a folder is not a file to write. Either is a
  // denied access, in the words the POSIX build has for it.
  if (old_attributes != INVALID_FILE_ATTRIBUTES &&
      (old_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    throw ScriptError(ScriptError::kCannotCreate, path, OpenFailureReason(ERROR_ACCESS_DENIED, target));
  }

  std::wstring temp_path;
  const HANDLE created = CreateTemporaryBeside(target, &temp_path);
  if (created == INVALID_HANDLE_VALUE) {
    // Writing the file in place instead could leave it half-written: refused.
    // A folder that is not there is the reason itself.
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY ||
        error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH) {
      throw ScriptError(ScriptError::kCannotCreate, path, OpenFailureReason(ERROR_PATH_NOT_FOUND, target));
    }
    throw ScriptError(ScriptError::kCannotCreate, path,
                      ScriptError::Reason::kNoTemporaryBeside, SystemReason(error));
  }
  return std::make_unique<Win32ReplacementFile>(path, target, std::make_unique<TemporaryFile>(created, temp_path),
                                                old_attributes);
}

}  // namespace ibconv
