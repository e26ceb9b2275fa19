// The file system as the conversion of a file and the window's save see it:
// the real one, or in tests one that stands in for it, to bring about faults
// the real one seldom shows (as LevelDB's tests wrap its Env).
#ifndef IBCONV_FILES_FILE_SYSTEM_H_
#define IBCONV_FILES_FILE_SYSTEM_H_

#include <memory>
#include <string>

#include "files/files.h"

namespace ibconv {

/// Opens scripts and replacement files; each call does what the function of
/// the same name in files.h does on the real system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads) = 0;
  virtual void CheckConvertibleInPlace(const std::string& path) = 0;
  virtual bool OutputIsScript(const std::string& output, const std::string& script) = 0;
  virtual bool NamesSameEntry(const std::string& output, const std::string& script) = 0;
  virtual std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                           Replacing what = Replacing::kOutput) = 0;
};

/// The system's own file system.
FileSystem& RealFileSystem();

}  // namespace ibconv

#endif  // IBCONV_FILES_FILE_SYSTEM_H_
