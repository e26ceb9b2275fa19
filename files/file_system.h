// The one seam between the program and the system: every file it touches
// outside the window, standard streams included, is reached through a
// FileSystem: SystemFileSystem(), one implementation a platform, or in tests
// an in-memory one (tests/memory_file_system.h), as ninja's DiskInterface and
// LevelDB's Env. What is opened through it is in files.h.
#ifndef IBCONV_FILES_FILE_SYSTEM_H_
#define IBCONV_FILES_FILE_SYSTEM_H_

#include <memory>
#include <string>

#include "conversion/byte_stream.h"
#include "files/files.h"

namespace ibconv {

/// "-" on the command line: standard input as a SCRIPT, standard output as an
/// OUTPUT.
inline constexpr char kStandardStream[] = "-";

/// One of the standard streams.
enum class StandardStream { kInput, kOutput };

/// Standard output as the shell writes to it (on Windows, UTF-16 to a
/// console): where a conversion or diff shown there goes.
class StandardOutputStream : public ByteSink {
 public:
  /// Sends on what is held; false when not all of what was written got out.
  virtual bool Flush() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Looks `path` up, following symbolic links. Anything there but a folder
  /// counts as a file, even on a path too long for the system to take whole.
  virtual PathKind KindOfPath(const std::string& path) = 0;

  /// Opens the script at `path`. Throws "Cannot open file <path> (<reason>)".
  /// A regular file is read as far as its size when opened, but one of /proc
  /// or /sys, whose size says nothing, to its end; a FIFO or device, which
  /// can be read only once, as `reads` says.
  virtual std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads = ScriptReads::kOnce) = 0;

  /// Opens standard input as a script, read once as it comes. On Linux it is
  /// /dev/stdin, with every check a path gets; Windows has no path for it, so
  /// messages name it `name`.
  virtual std::unique_ptr<ScriptFile> OpenStandardInput(const std::string& name) = 0;

  /// The path by which the system names `which` (/dev/stdin, /dev/stdout), so
  /// that "-" gets every check a path gets; empty where it has none (Windows),
  /// where OpenStandardInput and OpenStandardOutput stand in.
  virtual std::string PathOfStandardStream(StandardStream which) = 0;

  /// Whether writing to `output`, as OpenReplacement would, writes into the
  /// regular file that `script` names rather than replacing it: `output`
  /// names one of this process's descriptors and that is open on the script
  /// itself (same device and inode), as in `ibconv s.sql /dev/stdout >>
  /// s.sql`. Such a run would read what it writes: it is refused.
  virtual bool OutputIsScript(const std::string& output, const std::string& script) = 0;

  /// Whether `output` names the folder entry that the regular file `script`
  /// names, however either is spelt (s.sql, ./s.sql, /abs/s.sql, a link to
  /// either): the same folder by device and inode, links followed, and the
  /// same final name. Writing there is converting in place. A hard link is
  /// another entry; a name of one of this process's descriptors never counts.
  virtual bool NamesSameEntry(const std::string& output, const std::string& script) = 0;

  /// Throws "Cannot convert <path> in place: ..." unless the script at `path`
  /// is a regular file named by a path of its own: a pipe or device cannot be
  /// replaced by its conversion, and one of this process's descriptors would
  /// be written where it is being read.
  virtual void CheckConvertibleInPlace(const std::string& path) = 0;

  /// Opens a replacement for the file at `path` (see ReplacementFile).
  /// Throws "Cannot create file <path>", with the reason where no temporary
  /// file can be made or renamed in its folder, the path is a loop of links,
  /// another user's name in a shared sticky folder, or on Windows a reserved
  /// device name (aux.sql). A temporary file left behind is said.
  virtual std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                           Replacing what = Replacing::kOutput) = 0;

  /// Standard output as an output written directly, through `stream`: its
  /// close flushes the stream, and a write or flush the stream refuses is
  /// "Stream write error".
  virtual std::unique_ptr<ReplacementFile> OpenStandardOutput(StandardOutputStream& stream);
};

/// The system's own file system: the one the program runs on.
FileSystem& SystemFileSystem();

}  // namespace ibconv

#endif  // IBCONV_FILES_FILE_SYSTEM_H_
