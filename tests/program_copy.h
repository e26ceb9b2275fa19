// What the tests that run ibconv as an ordinary user share: a copy of the
// program where any user may reach it, and the owner and rights of a file.
#ifndef IBCONV_TESTS_PROGRAM_COPY_H_
#define IBCONV_TESTS_PROGRAM_COPY_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/test_support.h"

#ifndef IBCONV_EXECUTABLE
#error "IBCONV_EXECUTABLE must name the built ibconv"
#endif

namespace ibconv {

/// A folder any user may enter, holding a copy of ibconv: the build folder
/// may sit where an ordinary user cannot go.
class ProgramCopy {
 protected:
  ProgramCopy() {
    ::chmod(folder_.path().c_str(), 0755);
    program_ = folder_ / "ibconv";
    std::filesystem::copy_file(IBCONV_EXECUTABLE, program_);
    ::chmod(program_.c_str(), 0755);
  }

  TempFolder folder_;
  std::string program_;
};

/// The owner, group and permission bits of a file.
struct Ownership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  bool operator==(const Ownership&) const = default;
};
inline Ownership OwnershipOf(const std::string& path) {
  struct stat st = {};
  ::stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}
inline void PrintTo(const Ownership& o, std::ostream* out) {
  *out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_PROGRAM_COPY_H_
