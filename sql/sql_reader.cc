#include "sql/sql_reader.h"

#include <bit>
#include <cstring>

#include "sql/reader_body.h"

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
#elif defined(__x86_64__)
  __builtin_cpu_init();
  const bool has[] = {__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("pclmul") != 0,
                      __builtin_cpu_supports("popcnt") != 0};
#else
  const bool has[] = {false, false, false};
#endif
  return has[static_cast<int>(feature)];
}

namespace sql_reading {
namespace {

/// Whether the terminator stands at `at` all in code, its first byte being
/// code: holding no quote, "--" or "/*", only its last byte can open a comment.
bool TerminatorAt(const ReaderState& s, const char* at, const char* readable) {
  const std::string_view rest(at, readable);
  if (!rest.starts_with({s.terminator, s.terminator_size})) return false;
  const std::string_view last_and_next = rest.substr(s.terminator_size - 1, 2);
  return last_and_next != "--" && last_and_next != "/*";
}

/// The statement whose last byte is bit `last` of the window `w` ends: a SET
/// TERM head sets the terminator from the next byte on, and `firsts` anew.
void EndStatement(ReaderState& s, const char* p, int last, int n, SqlWindow& w, std::uint64_t& firsts) {
  w.statement_ends |= std::uint64_t{1} << last;
  if (!s.head_active) return;
  s.head_active = false;
  const std::uint64_t end = s.offset + static_cast<std::uint64_t>(last);
  if (s.head.kind() != StatementKind::kSetTerm || s.head_read_to > end + 1) return;
  const std::string_view terminator = s.head.new_terminator();
  std::memcpy(s.terminator, terminator.data(), terminator.size());
  s.terminator_size = static_cast<unsigned char>(terminator.size());
  firsts = 0;
  for (int i = last + 1; i < n; ++i) {
    if (p[i] == s.terminator[0]) firsts |= std::uint64_t{1} << i;
  }
  firsts &= ~w.not_code();
}

}  // namespace

void ReadHeadOn(ReaderState& s, const char* text, const char* readable) {
  // The head may have read past what this Read may look at.
  const std::uint64_t readable_to = s.offset + static_cast<std::uint64_t>(readable - text);
  if (s.head_read_to >= readable_to) return;
  const char* const from = text + (s.head_read_to - s.offset);
  const char* const stop = s.head.Read(from, readable, {s.terminator, s.terminator_size});
  s.head_read_to += static_cast<std::uint64_t>(stop - from);
  if (s.head.decided() && s.head.kind() != StatementKind::kSetTerm) s.head_active = false;
}

void ReadStatementsSlowly(ReaderState& s, bool& start_pending, const char* p, int n, const char* readable,
                          std::uint64_t firsts, std::uint64_t heads, std::uint64_t esses, SqlWindow& w) {
  w.statement_ends = 0;
  w.statement_starts = 0;
  int b = 0;  // bits below b are done with
  if (s.terminator_rest > 0) {
    if (s.terminator_rest > n) {
      s.terminator_rest = static_cast<unsigned char>(s.terminator_rest - n);
      return;
    }
    b = s.terminator_rest;
    s.terminator_rest = 0;
    EndStatement(s, p, b - 1, n, w, firsts);
  }
  while (b < n) {
    if (start_pending) {
      const std::uint64_t next = heads & ~Below(b);
      if (next == 0) return;
      b = std::countr_zero(next);
      w.statement_starts |= std::uint64_t{1} << b;
      start_pending = false;
      // "set" in any case: a statement that may be SET TERM.
      if ((esses >> b & 1) != 0 && readable - (p + b) >= 3 && MatchesNoCase(p + b, "set")) {
        s.head.Restart();
        s.head_active = true;
        s.head_read_to = s.offset + static_cast<std::uint64_t>(b);
        ReadHeadOn(s, p, readable);
      }
    }
    std::uint64_t tries = firsts & ~Below(b);  // the terminator's first bytes still to try
    while (tries != 0 && s.terminator_size > 1 && !TerminatorAt(s, p + std::countr_zero(tries), readable))
      tries &= tries - 1;
    if (tries == 0) return;
    const int last = std::countr_zero(tries) + s.terminator_size - 1;
    start_pending = true;
    if (last >= n) {  // ends in a window still to come
      s.terminator_rest = static_cast<unsigned char>(last - n + 1);
      return;
    }
    EndStatement(s, p, last, n, w, firsts);
    b = last + 1;
  }
}

}  // namespace sql_reading

SqlReader::Body& SqlReader::DefaultSlot() {
  using enum Body;
  static Body body = Runs(kAvx2) ? kAvx2 : Runs(kSse2) ? kSse2 : kPlain;
  return body;
}

bool SqlReader::Runs(Body body) {
#if defined(IBCONV_SQL_AVX2)
  // It counts quotes by carry-less multiply.
  static const bool avx2 = ProcessorHas(ProcessorFeature::kAvx2) && ProcessorHas(ProcessorFeature::kPclmul);
  if (body == Body::kAvx2) return avx2;
#endif
#if defined(__SSE2__)
  if (body == Body::kSse2) return true;
#endif
  return body == Body::kPlain;
}

void SqlReader::UseBody(Body body) {
  if (Runs(body)) DefaultSlot() = body;
}

SqlReader::SqlReader(Body body) : body_(Runs(body) ? body : DefaultBody()) {}

void SqlReader::Read(const char* text, std::size_t size, const char* readable, SqlWindow* windows) {
#if defined(IBCONV_SQL_AVX2)
  if (body_ == Body::kAvx2) return sql_reading::ReadWindowsAvx2(state_, text, size, readable, windows);
#endif
#if defined(__SSE2__)
  if (body_ == Body::kSse2)
    return sql_reading::ReadWindows<sql_reading::VectorBlock<16>>(state_, text, size, readable, windows);
#endif
  sql_reading::ReadWindows<sql_reading::PlainBlock>(state_, text, size, readable, windows);
}

}  // namespace ibconv
