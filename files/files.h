// What FileSystem (file_system.h) opens: scripts, and the files that replace others.
#ifndef IBCONV_FILES_FILES_H_
#define IBCONV_FILES_FILES_H_

#include <cstddef>
#include <functional>
#include <string>

#include "conversion/byte_stream.h"
#include "conversion/script_error.h"

namespace ibconv {

enum class PathKind { kMissing, kFolder, kFile };

/// Called with the script to read and its size in bytes (0 when unknown).
using ScriptReader = std::function<void(ByteSource& in, std::size_t size)>;

/// A script kept open, to be read again from its start whatever becomes of its name.
class ScriptFile {
 public:
  virtual ~ScriptFile() = default;
  /// Reads the script from its start through `read`; throws "File <path> changed while it was being read" when
  /// its size or time is not the opening's, or it was not read to its end.
  virtual void Read(const ScriptReader& read) = 0;
  /// Throws as Read unless the path it was opened by still names it as it was (an editor may rename a file over it).
  virtual void CheckPathStillNamesIt() const = 0;
};

enum class ScriptReads {
  kOnce,   // a FIFO or device is read as it comes; a second Read throws
  kAgain,  // a FIFO or device is read whole at the opening, to be read again
};

/// A new file that takes the place of what a path names only once written, closed and committed; destroyed
/// before, or after a failure, it leaves the path as it was and removes its temporary file. One is open at a
/// time (the signal handler knows of one).
///
/// A regular file (or a new one) is written to a temporary file beside it, readable by its owner only, never in
/// place. At Close it gets the old file's mode, owner, group, POSIX ACL (or none) and other extended attributes
/// (a new file, what one gets in that folder), never more than the old file granted, and goes to disk unless the
/// file system orders it before the rename (rename_ordering.h). The commit swaps it in (else renames it over),
/// and back if what came out changed since Close; a link keeps its place. A signal that would end the process (on
/// Windows the console's Ctrl+C, Ctrl+Break or close) removes the temporary file first. A device or FIFO is
/// written directly, a descriptor of this process as it stands. What is not kept is said through save_warnings.h.
class ReplacementFile : public ByteSink {
 public:
  /// Throws "Stream write error" when the text cannot all be written, and at every write after a failure or close.
  void Write(const char* data, std::size_t size) final {
    if (state_ != State::kOpen) throw ScriptError(ScriptError::kWriteFailed);
    state_ = State::kFailed;  // until the write is whole
    WriteAll(data, size);
    state_ = State::kOpen;
  }
  /// Ends the writing, before a caller's last check. Throws "Stream write error", or "Cannot create file <path>
  /// (<reason>)" where the new file cannot get the old one's ACL, or neither its owner nor its group while its
  /// mode shares it. Again, it does nothing, or after a failure throws again.
  void Close() {
    if (state_ == State::kClosed) return;
    if (state_ == State::kFailed) throw ScriptError(ScriptError::kWriteFailed);
    state_ = State::kFailed;  // until it is closed whole
    CloseFile();
    state_ = State::kClosed;
  }
  /// Puts the new file in place of the old one, closing it first if need be. Throws "Cannot create file <path>",
  /// "File <path> changed while it was being read" (swapped back) or "Stream write error", the old file as it was.
  /// With a `backup` path, the old file, if any, is first kept there as a hard link, else as a copy saved as any
  /// output is, with its rights and times; where it cannot be, throws "Cannot create file <backup> (the backup of
  /// <path>, which is left unconverted: <reason>)".
  virtual void Commit(const std::string& backup = {}) = 0;
  virtual bool WritesDirectly() const = 0;

 protected:
  virtual void WriteAll(const char* data, std::size_t size) = 0;
  virtual void CloseFile() = 0;

 private:
  enum class State { kOpen, kFailed, kClosed };
  State state_ = State::kOpen;
};

enum class Replacing {
  // A name given as OUTPUT (or picked to save as): on Linux, one in a shared sticky folder (/tmp) that is neither
  // this user's nor the folder owner's (or a link on the way to it that is) is refused.
  kOutput,
  // The script itself, converted in place, whoever owns it.
  kScript,
};

}  // namespace ibconv

#endif  // IBCONV_FILES_FILES_H_
