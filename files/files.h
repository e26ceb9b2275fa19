// What the program opens through its one seam to the system (FileSystem, in
// file_system.h): a script, read a block at a time and as often as needed,
// with a check that it did not change meanwhile, and a file written without
// ever leaving a half-written one in place of a good one. Nothing else of the
// program outside the window calls the system.
#ifndef IBCONV_FILES_FILES_H_
#define IBCONV_FILES_FILES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "conversion/byte_stream.h"
#include "conversion/script_error.h"

namespace ibconv {

/// What a path names, as far as choosing the mode goes.
enum class PathKind { kMissing, kFolder, kFile };

/// Called with the script to read and its size in bytes (0 when unknown).
using ScriptReader = std::function<void(ByteSource& in, std::size_t size)>;

/// A script opened for reading and kept open, so that it can be read again
/// from its start, whatever becomes of its name meanwhile.
class ScriptFile {
 public:
  virtual ~ScriptFile() = default;
  /// Reads the script from its start through `read`, then throws "File <path>
  /// changed while it was being read" when its size or modification time
  /// differ from the opening's, or it was not read to its end: what was read
  /// may mix two versions.
  virtual void Read(const ScriptReader& read) = 0;
  /// Throws "File <path> changed while it was being read" unless the path it
  /// was opened by still names it as it was: an editor that saves by renaming
  /// a new file over it leaves the open one as it was; only the name tells.
  virtual void CheckPathStillNamesIt() const = 0;
};

/// How often an opened script is to be read.
enum class ScriptReads {
  kOnce,   // a FIFO or device is read as it comes; a second Read throws
  kAgain,  // a FIFO or device is read whole at the opening, to be read again
};

/// A new file written for a path, to take the place of what the path names
/// only once complete: written into as a sink, closed, then committed.
/// Destroyed uncommitted, it leaves the path as it was and removes its
/// temporary file; after a failed write or close it is never committed. One
/// is open at a time: what removes a temporary file on a signal knows of one.
///
/// A regular file (or a new one) is written to a temporary file beside it,
/// readable by its owner only. At Close it gets the old file's permission
/// bits, owner, group, POSIX ACL (or none) and other extended attributes (a
/// new file, what one gets in that folder), never more than the old file
/// granted (a set-id bit on a file of another owner or group is dropped, and
/// said), and goes to disk unless the file system orders it before the rename
/// (rename_ordering.h). The commit swaps it in where the file system can swap
/// two names, and back if what came out is not the file as it was at Close
/// (an editor's save or an append came between); elsewhere it is renamed over.
/// A symbolic link keeps pointing at the replaced file. A signal that would
/// end the process (on Windows the console's Ctrl+C, Ctrl+Break or close
/// event, ending with STATUS_CONTROL_C_EXIT) removes the temporary file first.
/// A regular file is never written in place: without a temporary file beside
/// it the save is refused. A device or FIFO is written directly, one of this
/// process's descriptors (/dev/stdout, /dev/fd/N...) through as it stands.
/// What is not kept is said through save_warnings.h.
class ReplacementFile : public ByteSink {
 public:
  /// Throws "Stream write error" when the text cannot all be written, and at
  /// every write after a failed one or after the close.
  void Write(const char* data, std::size_t size) final {
    if (state_ != State::kOpen) throw ScriptError(ScriptError::kWriteFailed);
    state_ = State::kFailed;  // until the write is whole
    WriteAll(data, size);
    state_ = State::kOpen;
  }
  /// Ends the writing: the new file gets its rights, goes to disk where it
  /// must, and is closed; a caller's last check before the commit comes after
  /// it, as late as it can. Throws "Stream write error", or "Cannot create
  /// file <path> (<reason>)" where the new file cannot get the old one's ACL,
  /// or neither its owner nor its group while its mode shares it. Closing
  /// again does nothing, but after a failed write or close it throws again.
  void Close() {
    if (state_ == State::kClosed) return;
    if (state_ == State::kFailed) throw ScriptError(ScriptError::kWriteFailed);
    state_ = State::kFailed;  // until it is closed whole
    CloseFile();
    state_ = State::kClosed;
  }
  /// Puts the new file in place of the old one, closing it first if it is
  /// not yet. Throws "Cannot create file <path>", "File <path> changed while
  /// it was being read" (swapped back) or "Stream write error", leaving the
  /// old file as it was.
  ///
  /// With a `backup` path, the old file is first kept there, over what that
  /// names: as a hard link made just before the new file takes its place
  /// (it keeps everything and costs nothing), or where no link can be made,
  /// as a copy written as safely as any output, with the old file's rights
  /// and times. A backup that cannot be made throws "Cannot create file
  /// <backup> (the backup of <path>, which is left unconverted: <reason>)"
  /// and leaves the old file in place. A file that replaces nothing, or is
  /// written directly, has nothing to keep.
  virtual void Commit(const std::string& backup = {}) = 0;
  /// Whether what is written goes straight to what the path names (a device,
  /// a FIFO, one of this process's descriptors): it is taken whether or not
  /// a commit follows.
  virtual bool WritesDirectly() const = 0;

 protected:
  /// Writes all of `data` or throws.
  virtual void WriteAll(const char* data, std::size_t size) = 0;
  /// What Close does, once, after the last write; throws as Close.
  virtual void CloseFile() = 0;

 private:
  enum class State { kOpen, kFailed, kClosed };
  State state_ = State::kOpen;
};

/// What a replacement is opened for.
enum class Replacing {
  // A name given as OUTPUT (or picked to save as), which another user may
  // have made beforehand: on Linux, in a sticky folder others can write
  // (/tmp), one that is neither this user's nor the folder owner's (or a
  // link on the way to it that is) is refused.
  kOutput,
  // The script itself, converted in place: the user named the file to
  // replace, whoever owns it.
  kScript,
};

}  // namespace ibconv

#endif  // IBCONV_FILES_FILES_H_
