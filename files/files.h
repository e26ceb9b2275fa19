// The program's one way to the file system: reading a script, a block at a
// time and as often as needed, with a check that it did not change meanwhile,
// and writing a file without ever leaving a half-written one in place of a
// good one. One implementation a platform (files_posix.cc, files_win32.cc); nothing else of
// the program outside the window calls the system.
#ifndef IBCONV_FILES_FILES_H_
#define IBCONV_FILES_FILES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "conversion/byte_stream.h"

namespace ibconv {

/// What a path names, as far as choosing the mode goes.
enum class PathKind { kMissing, kFolder, kFile };

/// Looks `path` up, following symbolic links. Anything that exists and is not
/// a folder (a device or FIFO too) counts as a file; so does a file on a path
/// too long for the system to take whole.
PathKind KindOfPath(const std::string& path);

/// Called with the script to read and its size in bytes (0 when unknown).
using ScriptReader = std::function<void(ByteSource& in, std::size_t size)>;

/// A script opened for reading and kept open, so that it can be read again
/// from its start, whatever becomes of its name meanwhile.
class ScriptFile {
 public:
  virtual ~ScriptFile() = default;
  /// Reads the script from its start through `read`, then throws "File <path>
  /// changed while it was being read" when another program has written to it
  /// since it was opened (its size or modification time differ), or when it
  /// was not read to its end: what was read may mix two versions.
  virtual void Read(const ScriptReader& read) = 0;
  /// Throws "File <path> changed while it was being read" unless the path it
  /// was opened by still names it, as it was when opened. An editor that
  /// saves by renaming a new file over the old one leaves the open one as it
  /// was; only the name tells.
  virtual void CheckPathStillNamesIt() const = 0;
};

/// How often an opened script is to be read.
enum class ScriptReads {
  kOnce,   // a FIFO or device is read as it comes; a second Read throws
  kAgain,  // a FIFO or device is read whole at the opening, to be read again
};

/// Opens the script at `path`. Throws "Cannot open file <path> (<reason>)".
/// A regular file is read as far as its size when opened; a FIFO or device,
/// which can be read only once, as `reads` says.
std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads = ScriptReads::kOnce);

/// Whether writing to `output`, as WriteFileSafely would, writes into the
/// regular file that `script` names rather than replacing it: `output` names
/// one of this process's descriptors and that is open on the script itself
/// (same device and inode), as in `ibconv s.sql /dev/stdout >> s.sql`. Such a
/// run would read what it writes: it is refused.
bool OutputIsScript(const std::string& output, const std::string& script);

/// Throws "Cannot convert <path> in place: ..." unless the script at `path`
/// is a regular file named by a path of its own: a pipe or device cannot be
/// replaced by its conversion, and one of this process's descriptors would be
/// written where it is being read.
void CheckConvertibleInPlace(const std::string& path);

/// Whether WriteFileSafely writes `path` directly rather than replacing it: a
/// device, a FIFO or one of this process's descriptors.
bool WritesDirectly(const std::string& path);

/// Produces a file's text into the sink it is given.
using Producer = std::function<void(ByteSink&)>;
/// Called when the new file is complete, just before it is renamed into place;
/// throws to leave the old file as it is.
using BeforeRename = std::function<void()>;

/// Replaces the file at `path` with what `produce` writes into the sink.
///
/// A regular file (or a new one) is written to a temporary file in the same
/// folder, readable by its owner only, then given the permission bits, owner,
/// group, POSIX ACL and other extended attributes of the file it replaces
/// (or the mode a new file gets), never granting more than that file did;
/// flushed to disk (unless the file system itself writes it before a rename
/// over another file: see rename_ordering.h), and renamed over it; a
/// symbolic link keeps pointing at the replaced file. Given `before_rename`,
/// the new file is swapped in where the file system can swap two names, and
/// swapped back when what came out is not the file as `before_rename` saw
/// it. Interrupted by any signal whose default ends the process, the
/// temporary file is removed and the process ends by the signal. A regular
/// file is never written in place: where no temporary file can be made
/// beside it, the save is refused. A device or FIFO is written directly, and
/// one of this process's own descriptors (/dev/stdout, /dev/fd/N... however
/// spelt) is written through as it stands. Extended attributes not kept are
/// said through ReportSaveWarningsTo (save_warnings.h).
///
/// Throws "Cannot create file <path>" (with the reason where no temporary
/// file can be made, the ACL or both owner and group cannot be kept, or the
/// path is a loop of links), "File <path> changed while it was being read"
/// (swapped back) or "Stream write error"; on failure the old file is
/// untouched and no temporary file remains.
void WriteFileSafely(const std::string& path, const Producer& produce, const BeforeRename& before_rename = {});

}  // namespace ibconv

#endif  // IBCONV_FILES_FILES_H_
