#include "sql/processor.h"

#include <cstddef>  // and with it the C library's own macros

// glibc answers from what it read of the processor at start. GCC's builtins
// link in a constructor that asks a dozen questions in every run, each a trap
// into a virtual machine's host: a tenth of a small script's run there.
#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is C's, with C's _Bool, which clang does not take in C++.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define IBCONV_GLIBC_PROCESSOR 1
#endif

namespace ibconv {

bool ProcessorHas(ProcessorFeature feature) {
  // In the order of ProcessorFeature.
#if defined(IBCONV_GLIBC_PROCESSOR)
  const bool has[] = {CPU_FEATURE_ACTIVE(AVX2), CPU_FEATURE_ACTIVE(PCLMULQDQ), CPU_FEATURE_ACTIVE(POPCNT)};
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  const bool has[] = {__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("pclmul") != 0,
                      __builtin_cpu_supports("popcnt") != 0};
#else
  const bool has[] = {false, false, false};
#endif
  return has[static_cast<int>(feature)];
}

}  // namespace ibconv
