// Sixty-four bytes of script text as bit masks of the bytes that matter to a
// reader of its SQL: quotes, the statement terminator, what may open a
// comment or a quoted name, and where "restrict", "foreign" or "term" may
// stand. A reader of the text works from these, sixty-four bytes a step, and
// looks at single bytes only where a mask says so.
#ifndef IBCONV_CONVERSION_SQL_MASKS_H_
#define IBCONV_CONVERSION_SQL_MASKS_H_

#include <bit>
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

/// A reader of script text in code or in a '...' string, as it passes
/// 64-byte windows that hold nothing worth a look in code.
struct QuietRun {
  const char* pos = nullptr;              // the first window not passed
  bool in_quote = false;                  // inside a string there
  const char* statement_start = nullptr;  // just after the last terminator passed, if any
  const char* code_from = nullptr;        // just after the last string passed, if any
};

/// Passes the `n` bytes (64 or fewer) at run.pos, whose masks are `masks`,
/// unless a byte in code among them is worth a look; returns whether it did.
inline bool PassWindow(const SqlMasks& masks, int n, QuietRun& run) {
  const std::uint64_t valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  const std::uint64_t quotes = masks.quotes & valid;
  const std::uint64_t inside = PrefixXor(quotes) ^ (run.in_quote ? ~std::uint64_t{0} : 0);
  const std::uint64_t code = ~inside & ~quotes & valid;
  if ((masks.marks & code) != 0) return false;
  if (const std::uint64_t closing = quotes & ~inside) run.code_from = run.pos + (64 - std::countl_zero(closing));
  if (const std::uint64_t ends = masks.terminators & code) run.statement_start = run.pos + (64 - std::countl_zero(ends));
  run.in_quote = (inside >> (n - 1) & 1) != 0;
  run.pos += n;
  return true;
}

/// Passes windows from run.pos up to `stop` while their bytes may be read
/// (up to `end`) and none holds a byte worth a look in code. `terminator` is
/// the statement terminator, of one byte.
inline void PassQuietWindows(QuietRun& run, const char* stop, const char* end, char terminator) {
  while (run.pos < stop && end - run.pos >= kSqlMasksReach) {
    const int n = stop - run.pos < 64 ? static_cast<int>(stop - run.pos) : 64;
    if (!PassWindow(SqlMasksAt(run.pos, terminator), n, run)) return;
  }
}

// The same thirty-two bytes a step, where the processor can: it takes about
// half the instructions. Not on Windows, where GCC does not keep the stack
// aligned for the wide registers it may spill.
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define IBCONV_SQL_MASKS_AVX2 1
/// Whether the wide forms below may be called here.
bool SqlMasksWideAvailable();
/// SqlMasksAt with AVX2; reads as much.
SqlMasks SqlMasksWide(const char* p, char terminator);
/// PassQuietWindows with AVX2.
void PassQuietWindowsWide(QuietRun& run, const char* stop, const char* end, char terminator);
#else
#define IBCONV_SQL_MASKS_AVX2 0
inline bool SqlMasksWideAvailable() { return false; }
inline SqlMasks SqlMasksWide(const char* p, char terminator) { return SqlMasksAt(p, terminator); }
inline void PassQuietWindowsWide(QuietRun& run, const char* stop, const char* end, char terminator) {
  PassQuietWindows(run, stop, end, terminator);
}
#endif

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SQL_MASKS_H_
