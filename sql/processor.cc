#include "sql/processor.h"

#include <cstddef>  // and with it the C library's own macros

// glibc answers from what it read of the processor when it started. GCC's
// own way, __builtin_cpu_supports, links in a constructor that asks the
// processor a dozen questions in every run, each of them a trap into a
// virtual machine's host: a tenth of a small script's whole run there.
#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header is C's, with C's _Bool, which clang does not take in C++.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define IBCONV_GLIBC_PROCESSOR 1
#endif

namespace ibconv {

bool ProcessorHas(ProcessorFeature feature) {
#if defined(IBCONV_GLIBC_PROCESSOR)
  switch (feature) {
    case ProcessorFeature::kAvx2:
      return CPU_FEATURE_ACTIVE(AVX2);
    case ProcessorFeature::kPclmul:
      return CPU_FEATURE_ACTIVE(PCLMULQDQ);
    case ProcessorFeature::kPopcnt:
      return CPU_FEATURE_ACTIVE(POPCNT);
  }
  return false;
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  switch (feature) {
    case ProcessorFeature::kAvx2:
      return __builtin_cpu_supports("avx2");
    case ProcessorFeature::kPclmul:
      return __builtin_cpu_supports("pclmul");
    case ProcessorFeature::kPopcnt:
      return __builtin_cpu_supports("popcnt");
  }
  return false;
#else
  (void)feature;
  return false;
#endif
}

}  // namespace ibconv
