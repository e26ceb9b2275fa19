// Helpers shared by the fuzz targets: a check that stops the fuzzer with the
// failed condition, and (from reference_conversion.h) plain versions of what
// the core does with more cunning, to compare against.
#ifndef IBCONV_FUZZ_FUZZ_SUPPORT_H_
#define IBCONV_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference_conversion.h"

/// Aborts, so that libFuzzer keeps the input, when `condition` is false.
#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

#endif  // IBCONV_FUZZ_FUZZ_SUPPORT_H_
