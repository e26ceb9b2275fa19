// Sixty-four bytes of script text as bit masks of the bytes that matter to a
// reader of its SQL: quotes, the statement terminator, what may open a
// comment or a quoted name, and where "restrict", "foreign" or "term" may
// stand. A reader of the text works from these, sixty-four bytes a step, and
// looks at single bytes only where a mask says so.
#ifndef IBCONV_CONVERSION_SQL_MASKS_H_
#define IBCONV_CONVERSION_SQL_MASKS_H_

#include <cstdint>

#include "conversion/byte_scan.h"

namespace ibconv {

/// Bit i of each mask is about byte i of the 64.
struct SqlMasks {
  std::uint64_t quotes = 0;       // a '
  std::uint64_t terminators = 0;  // the terminator's first byte
  std::uint64_t marks = 0;        // a byte worth a look: a ", - or / (these may open a quoted
                                  // name or a comment), or an r, any case, followed by an e or
                                  // an m (the r of "restrict", "foreign" or "term", among others)
};

/// Bytes SqlMasksAt reads: the 64 and one more.
inline constexpr int kSqlMasksReach = 65;

/// The masks of the 64 bytes at `p`, the byte-by-byte way.
inline SqlMasks SqlMasksByByte(const char* p, char terminator) {
  SqlMasks masks;
  auto lower = [p](int i) { return static_cast<char>(p[i] | 0x20); };
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == '\'') masks.quotes |= bit;
    if (p[i] == terminator) masks.terminators |= bit;
    if (p[i] == '"' || p[i] == '-' || p[i] == '/') masks.marks |= bit;
    if (lower(i) == 'r' && (lower(i + 1) == 'e' || lower(i + 1) == 'm')) {
      masks.marks |= bit;
    }
  }
  return masks;
}

/// The masks of the 64 bytes at `p`, reading p[0] to p[kSqlMasksReach - 1].
inline SqlMasks SqlMasksAt(const char* p, char terminator) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('\'');
  const __m128i term = _mm_set1_epi8(terminator);
  const __m128i double_quote = _mm_set1_epi8('"');
  const __m128i bit1 = _mm_set1_epi8(0x02);   // '-' (0x2D) and '/' (0x2F) differ in it alone
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i bit5 = _mm_set1_epi8(0x20);   // ASCII letters in small letters
  const __m128i r = _mm_set1_epi8('r');
  const __m128i e = _mm_set1_epi8('e');
  const __m128i m = _mm_set1_epi8('m');
  SqlMasks masks;
  for (int at = 0; at < 64; at += kScanWidth) {
    const __m128i c0 = LoadChunk(p + at);
    const __m128i l0 = _mm_or_si128(c0, bit5);
    const __m128i l1 = _mm_or_si128(LoadChunk(p + at + 1), bit5);
    const __m128i openers = _mm_or_si128(_mm_cmpeq_epi8(c0, double_quote),
                                         _mm_cmpeq_epi8(_mm_or_si128(c0, bit1), slash));
    const __m128i words =
        _mm_and_si128(_mm_cmpeq_epi8(l0, r), _mm_or_si128(_mm_cmpeq_epi8(l1, e), _mm_cmpeq_epi8(l1, m)));
    // _mm_movemask_epi8 sets the low 16 bits alone.
    masks.quotes |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c0, quote)))} << at;
    masks.terminators |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c0, term)))} << at;
    masks.marks |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(openers, words)))} << at;
  }
  return masks;
#else
  return SqlMasksByByte(p, terminator);
#endif
}

/// Bit i set where an odd number of the bits 0 to i of `mask` are set: over
/// the quotes of a text, the bytes inside a string and its opening quote.
inline std::uint64_t PrefixXor(std::uint64_t mask) {
  mask ^= mask << 1;
  mask ^= mask << 2;
  mask ^= mask << 4;
  mask ^= mask << 8;
  mask ^= mask << 16;
  mask ^= mask << 32;
  return mask;
}

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SQL_MASKS_H_
