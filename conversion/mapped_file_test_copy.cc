// Built as a module with a copy of the conversion core of its own, as the
// window module is: it maps files with its copy, for the mapped-file tests to
// release with theirs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversion/mapped_file.h"

/// Maps the file at `path` with this module's copy; null where it cannot.
extern "C" __attribute__((visibility("default"))) ibconv::MappedFile* ibconv_test_map_with_copy(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  std::unique_ptr<ibconv::MappedFile> mapping;
  if (::fstat(fd, &st) == 0) mapping = ibconv::MappedFile::Map(fd, st, path);
  if (!mapping) ::close(fd);
  return mapping.release();
}
