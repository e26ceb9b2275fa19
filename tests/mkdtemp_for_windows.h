// mkdtemp for the conversion's tests built for Windows, whose C runtime has
// none: tests/test_support.h makes its temporary folders with it.
#ifndef IBCONV_TESTS_MKDTEMP_FOR_WINDOWS_H_
#define IBCONV_TESTS_MKDTEMP_FOR_WINDOWS_H_

#include <direct.h>
#include <io.h>

#include <cstring>

/// Makes a new folder named by `pattern`, whose last six characters are
/// XXXXXX, and returns `pattern` with them replaced; null on failure.
inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  return _mkdir(pattern) == 0 ? pattern : nullptr;
}

#endif  // IBCONV_TESTS_MKDTEMP_FOR_WINDOWS_H_
