// The one seam to the system, as ninja's DiskInterface: every file touched outside the window, standard streams
// too, is reached through a FileSystem, one a platform or in tests tests/memory_file_system.h.
#ifndef IBCONV_FILES_FILE_SYSTEM_H_
#define IBCONV_FILES_FILE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>

#include "conversion/byte_stream.h"
#include "files/files.h"

namespace ibconv {

/// "-" on the command line: standard input as a SCRIPT, standard output as an OUTPUT.
inline constexpr char kStandardStream[] = "-";

enum class StandardStream { kInput, kOutput };

/// Standard output as the shell writes to it (on Windows, UTF-16 to a console).
class StandardOutputStream : public ByteSink {
 public:
  /// Sends on what is held; false when not all of what was written got out.
  virtual bool Flush() = 0;
};

/// What the run needs to know of an OUTPUT before it converts a SCRIPT into it.
struct OutputOfScript {
  /// `output` is spelt as `script`, or names the same folder (links followed) and final name as the regular file
  /// `script` (./s.sql, a link to it); not a hard link, nor a name of a descriptor of this process.
  bool in_place = false;
  /// `output` names a descriptor of this process open on the regular file `script`: it would read its output
  /// (`ibconv s.sql /dev/stdout >> s.sql`).
  bool is_open_script = false;
  /// In place, "Cannot convert <path> in place: ..." unless the script is a regular file named by a path of its own.
  std::optional<ScriptError> not_in_place;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Looks `path` up, links followed: anything but a folder is a file, even on a path too long to take whole.
  virtual PathKind KindOfPath(const std::string& path) = 0;

  /// Opens the script at `path`, or throws "Cannot open file <path> (<reason>)". A regular file is read as far as
  /// its size when opened (of /proc or /sys to its end), others as `reads` says.
  virtual std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads = ScriptReads::kOnce) = 0;

  /// Opens standard input as a script, read once; on Windows (no path) named "-" in messages.
  virtual std::unique_ptr<ScriptFile> OpenStandardInput() = 0;

  /// The path by which the system names `which` (/dev/stdin), so that "-" gets every check a path gets; empty
  /// where it has none (Windows).
  virtual std::string PathOfStandardStream(StandardStream which) = 0;

  virtual OutputOfScript OutputOf(const std::string& output, const std::string& script) = 0;

  /// Opens a replacement for the file at `path` (see ReplacementFile), saying a temporary file left behind. Throws
  /// "Cannot create file <path>", with the reason where no temporary file can be made or renamed in its folder, the
  /// path is a loop of links, another user's name in a shared sticky folder, or on Windows a reserved device name.
  virtual std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                           Replacing what = Replacing::kOutput) = 0;

  /// Standard output written directly through `stream`, flushed at the close; a refused write is "Stream write error".
  std::unique_ptr<ReplacementFile> OpenStandardOutput(StandardOutputStream& stream);
};

FileSystem& SystemFileSystem();

/// The system's text for error `code`: strerror on POSIX, FormatMessage without the closing period on Windows.
std::string SystemReason(unsigned long code);

}  // namespace ibconv

#endif  // IBCONV_FILES_FILE_SYSTEM_H_
