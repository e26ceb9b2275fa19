/*
 * Passes save warnings to one process-wide callback, and wraps the shell's output stream as a
 * ReplacementFile so that conversions can write to it like a file.
 */
#include "files/file_system.h"

#include <utility>

#include "files/save_warnings.h"

namespace ibconv {
namespace {

std::function<void(const SaveWarning&)> current_report;

// Nothing to replace and nothing to commit but a flush.
class StreamReplacement : public ReplacementFile {
 public:
  // Keeps only a reference, so the stream must outlive this object.
  explicit StreamReplacement(StandardOutputStream& stream) : stream_(stream) {}
  void Commit(const std::string& /*backup*/) override { Close(); }
  // Tells ConvertFile not to try again, since bytes already sent cannot be taken back.
  bool WritesDirectly() const override { return true; }

 private:
  void WriteAll(const char* data, std::size_t size) override { stream_.Write(data, size); }
  void CloseFile() override {
    // Held output may fail only here, so a false flush counts as a failed write.
    if (!stream_.Flush()) throw ScriptError(ScriptError::kWriteFailed);
  }
  StandardOutputStream& stream_;
};

}  // namespace

void ReportSaveWarningsTo(std::function<void(const SaveWarning&)> report) { current_report = std::move(report); }

void WarnAboutSave(const SaveWarning& warning) {
  // Calling an empty std::function throws, so warnings are dropped until a callback is set.
  if (current_report) current_report(warning);
}

std::unique_ptr<ReplacementFile> FileSystem::OpenStandardOutput(StandardOutputStream& stream) {
  return std::make_unique<StreamReplacement>(stream);
}

}  // namespace ibconv
