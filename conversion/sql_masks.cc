/*
 * Builds the bit masks of 64 script bytes in two steps of 32 with AVX2, and runs the loop over
 * quiet windows on top of them. Everything here is compiled only where the header sets
 * IBCONV_SQL_MASKS_AVX2 to 1. Callers must ask SqlMasksWideAvailable first, since the other
 * functions use instructions that some x86-64 processors lack.
 */
#include "conversion/sql_masks.h"

#if IBCONV_SQL_MASKS_AVX2
#include <immintrin.h>
#endif

namespace ibconv {

#if IBCONV_SQL_MASKS_AVX2

// The processor is asked once, at the first call; later calls read the stored answer.
bool SqlMasksWideAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

namespace {

// The same masks as SqlMasksAt, thirty-two bytes a step. Compiled for AVX2
// alone and called only where the processor has it.
__attribute__((target("avx2"))) inline SqlMasks MasksWide(const char* p, char terminator) {
  const __m256i quote = _mm256_set1_epi8('\'');
  const __m256i term = _mm256_set1_epi8(terminator);
  const __m256i double_quote = _mm256_set1_epi8('"');
  const __m256i bit1 = _mm256_set1_epi8(0x02);
  const __m256i slash = _mm256_set1_epi8('/');
  const __m256i bit5 = _mm256_set1_epi8(0x20);
  const __m256i r = _mm256_set1_epi8('r');
  const __m256i e = _mm256_set1_epi8('e');
  const __m256i m = _mm256_set1_epi8('m');
  SqlMasks masks;
  for (int at = 0; at < 64; at += 32) {
    const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const __m256i l0 = _mm256_or_si256(c0, bit5);
    // Each byte's right-hand neighbour. The second step loads p[33] to p[64], which is why 65
    // bytes must be readable.
    const __m256i l1 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 1)), bit5);
    const __m256i openers = _mm256_or_si256(_mm256_cmpeq_epi8(c0, double_quote),
                                            _mm256_cmpeq_epi8(_mm256_or_si256(c0, bit1), slash));
    const __m256i words = _mm256_and_si256(_mm256_cmpeq_epi8(l0, r),
                                           _mm256_or_si256(_mm256_cmpeq_epi8(l1, e), _mm256_cmpeq_epi8(l1, m)));
    // The cast to 32 bits unsigned comes first: movemask returns an int, and with bit 31 set,
    // widening it directly would fill the upper half with ones.
    masks.quotes |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c0, quote)))}
                    << at;
    masks.terminators |=
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c0, term)))} << at;
    masks.marks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(openers, words)))}
                   << at;
  }
  return masks;
}

}  // namespace

__attribute__((target("avx2"))) SqlMasks SqlMasksWide(const char* p, char terminator) {
  return MasksWide(p, terminator);
}

// Repeats the loop of PassQuietWindows so that MasksWide can be inlined, which needs a caller
// compiled for AVX2 too.
__attribute__((target("avx2"))) void PassQuietWindowsWide(QuietRun& run, const char* stop, const char* end,
                                                           char terminator) {
  while (run.pos < stop && end - run.pos >= kSqlMasksReach) {
    const int n = stop - run.pos < 64 ? static_cast<int>(stop - run.pos) : 64;
    if (!PassWindow(MasksWide(run.pos, terminator), n, run)) return;
  }
}

#endif

}  // namespace ibconv
