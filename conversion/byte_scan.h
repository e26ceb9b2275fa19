// Scanning script text sixteen bytes at a time: the end of a line the rule looks at, and the case-ignoring
// search for the rule's words in it. The SQL reader's masks tell the pass where everything else is.
#ifndef IBCONV_CONVERSION_BYTE_SCAN_H_
#define IBCONV_CONVERSION_BYTE_SCAN_H_

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ibconv {

/// Bytes one BytePair::Match looks at.
inline constexpr int kScanWidth = 16;

/// Two bytes to look for together, such as CR and LF, or a letter's two cases.
class BytePair {
 public:
  BytePair(char a, char b)
#if defined(__SSE2__)
      : a_(_mm_set1_epi8(a)), b_(_mm_set1_epi8(b)) {}
#else
      : a_(a), b_(b) {}
#endif

  /// A mask with bit i set where byte i of the kScanWidth at `p` (which may be unaligned) is one of the two.
  unsigned Match(const char* p) const {
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, a_), _mm_cmpeq_epi8(chunk, b_))));
#else
    unsigned mask = 0;
    for (int i = 0; i < kScanWidth; ++i) mask |= static_cast<unsigned>(p[i] == a_ || p[i] == b_) << i;
    return mask;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i a_;
  __m128i b_;
#else
  char a_;
  char b_;
#endif
};

/// The first CR or LF in [p, end), or `end` when there is none.
inline const char* FindLineEnd(const char* p, const char* end) {
  const BytePair line_ends('\r', '\n');
  for (; end - p >= kScanWidth; p += kScanWidth) {
    if (const unsigned mask = line_ends.Match(p)) return p + std::countr_zero(mask);
  }
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

/// Where the next line starts, given `line_end`, the end of a line in [.., end): past a CR, LF or CR LF; `end` stays.
inline const char* SkipLineEnd(const char* line_end, const char* end) {
  if (line_end == end) return end;
  if (*line_end++ == '\r' && line_end != end && *line_end == '\n') ++line_end;
  return line_end;
}

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_BYTE_SCAN_H_
