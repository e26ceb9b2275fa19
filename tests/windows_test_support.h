// Files and runs of ibconv.exe for the tests built for Windows: paths are
// UTF-8, as inside the program, and reach the system as UTF-16, with the
// \\?\ prefix so that long ones work too.
#ifndef IBCONV_TESTS_WINDOWS_TEST_SUPPORT_H_
#define IBCONV_TESTS_WINDOWS_TEST_SUPPORT_H_

#include <windows.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/utf16_win32.h"

namespace ibconv {

/// The UTF-16 form of the UTF-8 `path`, full and with the \\?\ prefix.
inline std::wstring SystemPathForTest(const std::string& path) {
  const std::wstring wide = Utf16FromUtf8(path).value_or(L"");
  if (wide.starts_with(L"\\\\?\\")) return wide;
  std::wstring full(32768, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(length);
  return L"\\\\?\\" + full;
}

/// Writes `bytes` to `path`, replacing it.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  const HANDLE file = ::CreateFileW(SystemPathForTest(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  return ::CloseHandle(file) && ok;
}

/// The whole content of `path`; "<missing>" when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  const HANDLE file = ::CreateFileW(SystemPathForTest(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char block[65536];
  DWORD got = 0;
  while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
  ::CloseHandle(file);
  return bytes;
}

/// The names in `folder`, without "." and "..".
inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((SystemPathForTest(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8FromUtf16(found.cFileName);
    if (name != "." && name != "..") names.insert(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

inline bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryW(SystemPathForTest(path).c_str(), nullptr) != 0;
}

inline DWORD AttributesOf(const std::string& path) {
  return ::GetFileAttributesW(SystemPathForTest(path).c_str());
}

inline bool SetAttributes(const std::string& path, DWORD attributes) {
  return ::SetFileAttributesW(SystemPathForTest(path).c_str(), attributes) != 0;
}

/// Removes `path` and all it holds, read-only files too.
inline void RemoveAll(const std::string& path) {
  if (AttributesOf(path) & FILE_ATTRIBUTE_DIRECTORY) {
    for (const std::string& name : NamesIn(path)) RemoveAll(path + "\\" + name);
    ::RemoveDirectoryW(SystemPathForTest(path).c_str());
  } else {
    SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(SystemPathForTest(path).c_str());
  }
}

/// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // Tests run side by side: a name taken by another is passed over, not shared
    // (mingw's random_device may give every process the same number).
    const std::string base = Utf8FromUtf16(std::wstring(temp, length)) + "ibconv-test-" +
                             std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base + "-" + std::to_string(attempt);
      if (MakeFolder(path_)) return;
      if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    path_.clear();
  }
  ~TempFolder() {
    if (!path_.empty()) RemoveAll(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

/// A path, under `folder`, of more than 300 characters: folders of 60
/// characters each, made here, then `name`.
inline std::string LongPathIn(const std::string& folder, const std::string& name) {
  std::string path = folder;
  for (char c = 'a'; path.size() < 300; ++c) {
    path += "\\" + std::string(60, c);
    MakeFolder(path);
  }
  return path + "\\" + name;
}

/// The folder holding this test program; ibconv.exe and test-data\ are there.
inline std::string TestProgramFolder() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return Utf8FromUtf16(path.substr(0, path.find_last_of(L"\\/")));
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  // "CAPTION: TEXT" of each message box the run showed, in order; each was
  // answered with OK.
  std::vector<std::string> boxes;
  // The caption of the main window, when the run showed one; it was closed.
  std::string window;
};

/// The text of `window`.
inline std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8FromUtf16(text);
}

/// The registered class name of `window`.
inline std::wstring WindowClass(HWND window) {
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

/// Answers the windows that process `process_id` shows, as a user would who
/// reads and closes each: a message box gets OK, once its text is noted; the
/// main window (class TForm1) is closed once no box is in front of it.
class WindowCloser {
 public:
  explicit WindowCloser(DWORD process_id, RunResult& result) : process_id_(process_id), result_(result) {}

  /// Looks at the process's windows once.
  void Step() { ::EnumWindows(Visit, reinterpret_cast<LPARAM>(this)); }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self_as) {
    auto* self = reinterpret_cast<WindowCloser*>(self_as);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != self->process_id_ || !::IsWindowVisible(window) || self->answered_.count(window)) return TRUE;
    const std::wstring window_class = WindowClass(window);
    if (window_class == L"#32770") {
      // A message box's text is its static control that has text (the icon
      // is one without).
      std::string text;
      for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (WindowClass(child) == L"Static" && text.empty()) text = WindowText(child);
      }
      self->result_.boxes.push_back(WindowText(window) + ": " + text);
      self->answered_.insert(window);
      ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(window, IDOK)));
    } else if (window_class == L"TForm1" && ::IsWindowEnabled(window)) {
      self->result_.window = WindowText(window);
      self->answered_.insert(window);
      ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
  }

  DWORD process_id_;
  RunResult& result_;
  std::set<HWND> answered_;
};

/// `argument` quoted for a command line as the C runtime splits it.
inline std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (std::size_t at = 0;; ++at) {
    std::size_t backslashes = 0;
    while (at < argument.size() && argument[at] == L'\\') {
      ++at;
      ++backslashes;
    }
    if (at == argument.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[at] == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted += argument[at];
  }
  return quoted + L"\"";
}

/// Reads `pipe` to its end.
inline std::string ReadPipe(HANDLE pipe) {
  std::string text;
  char block[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  return text;
}

/// How RunIbconv starts the program, beyond its arguments and folder.
struct RunOptions {
  std::string input_file = "NUL";  // its standard input
  // Standard input a pipe instead, fed these bytes; left open after them
  // until the run ends when `input_kept_open`, as a writer that has more to
  // come leaves it.
  std::optional<std::string> input_pipe;
  bool input_kept_open = false;
  // A console of its own, as a double click or a drop of files on
  // ibconv.exe gives it, rather than none shared with the test.
  bool own_console = false;
};

/// Runs ibconv.exe with `arguments` (UTF-8, passed as UTF-16) in
/// `working_folder` (the test's own when empty), with standard input at NUL
/// (or as `options` say) and standard output and error each in a pipe; any
/// window it opens is answered by a WindowCloser. A run that does not end
/// within a minute is ended, with status -2.
inline RunResult RunIbconv(const std::vector<std::string>& arguments, const std::string& working_folder = "",
                           const RunOptions& options = {}) {
  RunResult result;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!::CreatePipe(&out_read, &out_write, &inherited, 0) || !::CreatePipe(&err_read, &err_write, &inherited, 0)) {
    return result;
  }
  ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_input = INVALID_HANDLE_VALUE;
  HANDLE input_write = INVALID_HANDLE_VALUE;
  if (options.input_pipe) {
    if (!::CreatePipe(&null_input, &input_write, &inherited, 0)) return result;
    ::SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  } else {
    null_input = ::CreateFileW(options.input_file == "NUL" ? L"NUL" : SystemPathForTest(options.input_file).c_str(),
                               GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                               nullptr);
  }
  const std::wstring program = Utf16FromUtf8(TestProgramFolder() + "\\ibconv.exe").value_or(L"");
  std::wstring command_line = QuotedArgument(program);
  for (const std::string& argument : arguments) {
    command_line += L" " + QuotedArgument(Utf16FromUtf8(argument).value_or(L"<not UTF-8>"));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process = {};
  const std::wstring folder = Utf16FromUtf8(working_folder).value_or(L"");
  // Wine, with many tests starting programs side by side, now and then fails
  // to start one: tried again, a few times, before the run counts as failed.
  bool started = false;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               options.own_console ? CREATE_NEW_CONSOLE : 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    if (!started) start_error = ::GetLastError();
  }
  if (!started) result.err = "ibconv.exe could not be started (error " + std::to_string(start_error) + ")";
  ::CloseHandle(out_write);
  ::CloseHandle(err_write);
  ::CloseHandle(null_input);
  // Fed from a thread of its own: a run that stops reading must not stop the test.
  std::thread input_writer;
  if (options.input_pipe) {
    input_writer = std::thread([&] {
      const std::string& text = *options.input_pipe;
      for (std::size_t at = 0; at < text.size();) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1 << 20));
        if (!started || !::WriteFile(input_write, text.data() + at, piece, &written, nullptr)) break;
        at += written;
      }
      if (!options.input_kept_open) ::CloseHandle(std::exchange(input_write, INVALID_HANDLE_VALUE));
    });
  }
  if (started) {
    std::thread error_reader([&] { result.err = ReadPipe(err_read); });
    std::thread out_reader([&] { result.out = ReadPipe(out_read); });
    // A run that opens the window waits for the user: the closer plays one,
    // for a minute at most.
    WindowCloser closer(process.dwProcessId, result);
    bool ended = false;
    for (int step = 0; step < 1200 && !ended; ++step) {
      closer.Step();
      ended = ::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
    }
    if (!ended) ::TerminateProcess(process.hProcess, 255);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    error_reader.join();
    out_reader.join();
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    result.status = ended ? static_cast<int>(status) : -2;
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  // A run that ended before reading all of its input has closed the pipe's
  // last reading end: the writer's next write fails.
  if (input_writer.joinable()) input_writer.join();
  if (input_write != INVALID_HANDLE_VALUE) ::CloseHandle(input_write);
  ::CloseHandle(out_read);
  ::CloseHandle(err_read);
  return result;
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_WINDOWS_TEST_SUPPORT_H_
