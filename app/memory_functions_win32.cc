// memchr and memcpy of ibconv.exe's own, in place of the C runtime's
// (msvcrt.dll): the conversion calls them for nearly every line. Wine's
// msvcrt looks for a byte one at a time and copies the ends of short runs with
// string instructions; the two took a third of a conversion's time under
// Wine (docs/windows.md, "Speed under Wine"). These go 16 bytes a step
// with SSE2, which every x86-64 processor has, and never touch a byte outside
// those they are given. Linked into a program as an object, they come before
// msvcrt's import library, which then gives neither.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

__m128i Load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
void Store(unsigned char* at, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); }

// Which of the 16 bytes at `at` are the byte `wanted` holds 16 times, a bit each.
int Matches(const unsigned char* at, __m128i wanted) { return _mm_movemask_epi8(_mm_cmpeq_epi8(Load(at), wanted)); }

// Copies `size` bytes, from one to two pieces' worth, as two pieces that
// overlap; both are read before either is written.
template <typename Piece>
void CopyTwoPieces(unsigned char* out, const unsigned char* in, std::size_t size) {
  Piece first;
  Piece last;
  __builtin_memcpy(&first, in, sizeof first);  // a move of a register, not a call
  __builtin_memcpy(&last, in + size - sizeof last, sizeof last);
  __builtin_memcpy(out, &first, sizeof first);
  __builtin_memcpy(out + size - sizeof last, &last, sizeof last);
}

}  // namespace

extern "C" {

void* memchr(const void* start, int value, std::size_t size) {
  const auto* at = static_cast<const unsigned char*>(start);
  const auto byte = static_cast<unsigned char>(value);
  if (size < 16) {
    for (const unsigned char* const end = at + size; at != end; ++at) {
      if (*at == byte) return const_cast<unsigned char*>(at);
    }
    return nullptr;
  }
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
  // The last 16 bytes are looked at last, overlapping the step before them,
  // which found nothing.
  const unsigned char* const last = at + size - 16;
  for (; at < last; at += 16) {
    if (const int matches = Matches(at, wanted)) return const_cast<unsigned char*>(at + __builtin_ctz(matches));
  }
  const int matches = Matches(last, wanted);
  return matches != 0 ? const_cast<unsigned char*>(last + __builtin_ctz(matches)) : nullptr;
}

// Copies as memmove does where runs overlap, as msvcrt's memcpy does.
void* memcpy(void* to, const void* from, std::size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (size <= 16) {
    if (size >= 8) {
      CopyTwoPieces<std::uint64_t>(out, in, size);
    } else if (size >= 4) {
      CopyTwoPieces<std::uint32_t>(out, in, size);
    } else if (size > 0) {
      const unsigned char first = in[0];
      const unsigned char middle = in[size / 2];
      const unsigned char last = in[size - 1];
      out[0] = first;
      out[size / 2] = middle;
      out[size - 1] = last;
    }
    return to;
  }
  if (size <= 32) {
    const __m128i first = Load(in);
    const __m128i last = Load(in + size - 16);
    Store(out, first);
    Store(out + size - 16, last);
    return to;
  }
  // Long runs, where a call's cost no longer shows, go to msvcrt's memmove;
  // so do runs that would be written over ahead of the copy.
  constexpr std::size_t kLong = 4096;
  if (size > kLong || reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(in) < size) {
    return std::memmove(to, from, size);
  }
  // 16 bytes a step, then the last 16, read before the steps may write over
  // them (when `out` runs just behind `in`).
  const __m128i tail = Load(in + size - 16);
  unsigned char* const tail_out = out + size - 16;
  for (; size > 16; size -= 16, in += 16, out += 16) Store(out, Load(in));
  Store(tail_out, tail);
  return to;
}

}  // extern "C"
