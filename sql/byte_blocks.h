// The blocks of bytes the reader's one body (reader_body.h) is written over:
// kWidth bytes a Load (unaligned), compared a byte at a time (Eq; AtMost,
// unsigned, against bytes below 0x80), a bit a byte from Bits. A comparison's
// byte is all ones or zero in the vector blocks, its top bit in the plain one.
// PrefixXor(m) sets bit i where an odd number of bits 0 to i of m are. Private
// to sql/, with internal linkage: the AVX2 file is compiled for AVX2, and none
// of its code may stand in for the others'.
#ifndef IBCONV_SQL_BYTE_BLOCKS_H_
#define IBCONV_SQL_BYTE_BLOCKS_H_

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ibconv::sql_reading {
namespace {

/// Eight bytes in a 64-bit word, for any processor: byte i in bits 8i to 8i + 7.
struct PlainBlock {
  static constexpr int kWidth = 8;
  using Bytes = std::uint64_t;
  static constexpr Bytes kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  static constexpr Bytes kTop = 0x8080808080808080u;

  static Bytes Load(const char* p) {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    return bytes;
  }
  static constexpr Bytes Splat(char c) { return static_cast<unsigned char>(c) * 0x0101010101010101u; }
  // Each byte's low seven bits plus 0x7F carry into its top bit, and into
  // nothing beyond, unless they are all zero.
  static Bytes Eq(Bytes a, Bytes b) {
    const Bytes x = a ^ b;
    return ~(((x & kLow7) + kLow7) | x) & kTop;
  }
  static Bytes Add(Bytes a, Bytes b) { return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kTop); }
  // a <= b for b below 0x80: a's top bit clear, and its low bits plus 0x7F - b not past 0x7F.
  static Bytes AtMost(Bytes a, Bytes b) { return ~(((a & kLow7) + (kLow7 - b)) | a) & kTop; }
  // Byte i's top bit to bit i: each lands in the top byte of the product, on a bit of its own.
  static std::uint64_t Bits(Bytes a) { return ((a >> 7) * 0x0102040810204080u) >> 56; }
  static std::uint64_t PrefixXor(std::uint64_t m) {
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    return m;
  }
};

#if defined(__SSE2__)
/// Sixteen bytes in an SSE2 register, or thirty-two in an AVX2 one, with the
/// compiler's vector operators, and intrinsics where it has none.
template <int W>
struct VectorBlock {
  static constexpr int kWidth = W;
  typedef signed char Bytes __attribute__((vector_size(W)));
  typedef unsigned char Unsigned __attribute__((vector_size(W)));
  typedef Bytes Unaligned __attribute__((aligned(1), may_alias));

  static Bytes Load(const char* p) { return *reinterpret_cast<const Unaligned*>(p); }
  static Bytes Splat(char c) { return Bytes{} + static_cast<signed char>(c); }
  static Bytes Eq(Bytes a, Bytes b) { return a == b; }
  static Bytes Add(Bytes a, Bytes b) { return Bytes(Unsigned(a) + Unsigned(b)); }  // wraps, as paddb does
  static Bytes AtMost(Bytes a, Bytes b) { return Unsigned(a) <= Unsigned(b); }
  static std::uint64_t Bits(Bytes a) {
    if constexpr (W == 16)
      return static_cast<std::uint16_t>(_mm_movemask_epi8(__m128i(a)));
    else
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(__m256i(a)));
  }
#if defined(__PCLMUL__)
  // Every processor with AVX2 has carry-less multiply: m times all ones.
  static std::uint64_t PrefixXor(std::uint64_t m) {
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(m)), _mm_set1_epi8(-1), 0)));
  }
#else
  static std::uint64_t PrefixXor(std::uint64_t m) { return PlainBlock::PrefixXor(m); }
#endif
};
#endif

}  // namespace
}  // namespace ibconv::sql_reading

#endif  // IBCONV_SQL_BYTE_BLOCKS_H_
