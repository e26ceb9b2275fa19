#include "files/file_system.h"

namespace ibconv {
namespace {

// The functions of files.h, behind the interface.
class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads reads) override {
    return ibconv::OpenScript(path, reads);
  }
  void CheckConvertibleInPlace(const std::string& path) override { ibconv::CheckConvertibleInPlace(path); }
  bool OutputIsScript(const std::string& output, const std::string& script) override {
    return ibconv::OutputIsScript(output, script);
  }
  bool NamesSameEntry(const std::string& output, const std::string& script) override {
    return ibconv::NamesSameEntry(output, script);
  }
  std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path,
                                                   Replacing what = Replacing::kOutput) override {
    return ibconv::OpenReplacement(path, what);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static SystemFileSystem real;
  return real;
}

}  // namespace ibconv
