// A file system for tests that stands in for the real one, as LevelDB's
// FaultInjectionTestEnv wraps its Env: everything goes to the real files,
// but for the one fault it is told to bring about in a replacement file.
#ifndef IBCONV_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_
#define IBCONV_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "files/file_system.h"
#include "conversion/script_error.h"

namespace ibconv {

/// The fault a replacement file meets.
enum class InjectedFault {
  kNone,
  kWrite,   // the write of byte `at_byte` fails, as on a disk that fills there
  kClose,   // the file is closed, but the close reports a failure
  kCommit,  // the rename into place is refused
};

/// The real file system, with `fault` injected into every replacement file.
class FaultInjectingFileSystem : public FileSystem {
 public:
  explicit FaultInjectingFileSystem(InjectedFault fault, std::size_t at_byte = 0) { Inject(fault, at_byte); }

  /// Injects `fault` into the replacement files opened from now on.
  void Inject(InjectedFault fault, std::size_t at_byte = 0) {
    fault_ = fault;
    at_byte_ = at_byte;
  }

  std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads) override {
    return RealFileSystem().OpenScript(path, reads);
  }
  void CheckConvertibleInPlace(const std::string& path) override { RealFileSystem().CheckConvertibleInPlace(path); }
  bool OutputIsScript(const std::string& output, const std::string& script) override {
    return RealFileSystem().OutputIsScript(output, script);
  }
  bool NamesSameEntry(const std::string& output, const std::string& script) override {
    return RealFileSystem().NamesSameEntry(output, script);
  }
  std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                   Replacing what = Replacing::kOutput) override {
    return std::make_unique<FaultyReplacement>(*this, path, RealFileSystem().OpenReplacement(path, what));
  }

  /// How many times the fault was met: a test whose fault never came about
  /// tests nothing.
  int times_met() const { return times_met_; }

 private:
  class FaultyReplacement : public ReplacementFile {
   public:
    FaultyReplacement(FaultInjectingFileSystem& files, std::string path, std::unique_ptr<ReplacementFile> real)
        : files_(files), path_(std::move(path)), real_(std::move(real)) {}
    void Commit(const std::string& backup = {}) override {
      Close();
      if (files_.fault_ == InjectedFault::kCommit) Meet(ScriptError(ScriptError::kCannotCreate, path_));
      real_->Commit(backup);
    }
    bool WritesDirectly() const override { return real_->WritesDirectly(); }

   private:
    void WriteAll(const char* data, std::size_t size) override {
      if (files_.fault_ == InjectedFault::kWrite && written_ + size > files_.at_byte_) {
        // What comes before the failing byte is written, as a disk would.
        real_->Write(data, files_.at_byte_ - written_);
        written_ = files_.at_byte_;
        Meet(ScriptError(ScriptError::kWriteFailed));
      }
      real_->Write(data, size);
      written_ += size;
    }
    void CloseFile() override {
      real_->Close();
      if (files_.fault_ == InjectedFault::kClose) Meet(ScriptError(ScriptError::kWriteFailed));
    }
    [[noreturn]] void Meet(const ScriptError& error) {
      ++files_.times_met_;
      throw error;
    }
    FaultInjectingFileSystem& files_;
    std::string path_;
    std::unique_ptr<ReplacementFile> real_;
    std::size_t written_ = 0;
  };

  InjectedFault fault_ = InjectedFault::kNone;
  std::size_t at_byte_ = 0;
  int times_met_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_TESTS_FAULT_INJECTING_FILE_SYSTEM_H_
