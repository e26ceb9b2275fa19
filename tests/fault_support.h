// Helpers shared by the tests that run ibconv under faults: scripts of many
// clauses, and a small file system of their own to fill up for real.
#ifndef IBCONV_TESTS_FAULT_SUPPORT_H_
#define IBCONV_TESTS_FAULT_SUPPORT_H_

#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

namespace ibconv {

/// `count` foreign-key clauses whose names and columns are made of `letter`.
inline std::string Clauses(char letter, int count) {
  const std::string name(4, letter);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "  foreign key " + name + std::to_string(i) + " (" + name + ") references " + name +
            " (" + name + ")\n    on delete restrict on update restrict\n";
  }
  return text;
}

/// A tmpfs mounted at `path` with mount `options` ("size=256k", say) for as
/// long as this lives. Needs the right to mount, which tests run as root have.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const std::string& options) : path_(path) {
    ::mkdir(path.c_str(), 0755);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace ibconv

#endif  // IBCONV_TESTS_FAULT_SUPPORT_H_
