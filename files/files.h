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

/// A new file written for a path, to take the place of what the path names
/// only once it is complete: written into as a sink, closed, then committed.
/// Destroyed without a commit, it leaves the path as it was and removes its
/// temporary file; once a write or the close has failed, it is never
/// committed. One is open at a time: what removes a temporary file on a
/// signal or console event knows of one.
///
/// A regular file (or a new one) is written to a temporary file in the same
/// folder, readable by its owner only, which at Close gets the permission
/// bits, owner, group, POSIX ACL (none where it had none) and other extended
/// attributes of the file it replaces (or the mode and ACL a new file gets
/// in that folder), never granting more than that file did (no set-id bit
/// on a file of another owner or group: that is said), and is flushed to disk (unless the file system itself writes it
/// before a rename over another file: see rename_ordering.h); the commit puts
/// it in place of the old file: where the file system can swap two names it
/// is swapped in, and swapped back if what came out is not the file as it was
/// at Close (an editor's save or an append came in between); elsewhere it is
/// renamed over it. A symbolic link keeps pointing at the replaced file.
/// Interrupted by any signal whose default action ends the process, the
/// temporary file is removed and the process ends by the signal; on Windows,
/// by the console's Ctrl+C, Ctrl+Break or close event, it is removed and the
/// process ends with STATUS_CONTROL_C_EXIT. A regular file is never written
/// in place: where no temporary file can be made beside it, the save is
/// refused. A device or FIFO is written directly, and one of this process's
/// own descriptors (/dev/stdout, /dev/fd/N... however spelt) is written
/// through as it stands. Extended attributes not kept are said through
/// ReportSaveWarningsTo (save_warnings.h).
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
  /// must, and is closed; only the commit is left. A caller with a last check
  /// to make before the commit closes first, so that the check comes as late
  /// as it can. Throws "Stream write error", or "Cannot create file <path>
  /// (<reason>)" where the new file cannot get the old one's ACL, or neither
  /// its owner nor its group while its mode shares it. Closing again does
  /// nothing, but after a failed write or close it throws again: a file that
  /// may be short is never committed.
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
  /// With a `backup` path, the old file is kept there first, replacing what
  /// that names: as a hard link to it, made just before the new file takes
  /// its place (it keeps the bytes, mode, owner and times, and costs
  /// nothing); where the file system makes none (another file system, or
  /// one without links), as a copy written as safely as any output, with
  /// the old file's rights and times. A backup that cannot be made throws
  /// "Cannot create file <backup> (the backup of <path>, which is left
  /// unconverted: <reason>)" and leaves the old file in place. A file that
  /// replaces nothing, or is written directly, has nothing to keep.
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
  // have made beforehand where they can: on Linux, in a sticky folder that
  // others can write (/tmp), such a name that is neither this user's nor the
  // folder owner's, or a link on the way to it that is, is refused.
  kOutput,
  // The script itself, converted in place: the user named the file to
  // replace, whoever owns it.
  kScript,
};

}  // namespace ibconv

#endif  // IBCONV_FILES_FILES_H_
