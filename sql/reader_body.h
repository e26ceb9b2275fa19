// The reader's one body, written over a Block (byte_blocks.h) and compiled
// once for each: sixty-four bytes a step compared into bit masks. A window's
// work is inlined into registers; what few windows need is called out of it.
// Private to sql/, with internal linkage: the AVX2 file compiles it for AVX2.
#ifndef IBCONV_SQL_READER_BODY_H_
#define IBCONV_SQL_READER_BODY_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sql/byte_blocks.h"
#include "sql/sql_reader.h"

namespace ibconv::sql_reading {

/// A window's statement ends and starts, into `w`, where the plain rule does
/// not do: a longer or half-read terminator, or a statement that starts with
/// "set". `firsts`: the terminator's first bytes in code; `heads`: where a
/// statement may start; `esses`: each s in any case.
void ReadStatementsSlowly(ReaderState& state, bool& start_pending, const char* p, int n, const char* readable,
                          std::uint64_t firsts, std::uint64_t heads, std::uint64_t esses, SqlWindow& w);

/// Reads on with an undecided head, at the start of a Read.
void ReadHeadOn(ReaderState& state, const char* text, const char* readable);

void ReadWindowsAvx2(ReaderState& state, const char* text, std::size_t size, const char* readable, SqlWindow* windows);

namespace {

/// Bytes a window's masks are made from: its 64 and the 3 after, for "fore"
/// and "rest" starting at its last byte.
constexpr int kReach = 64 + 3;

/// What a window's bytes are, each mask bit i about byte i.
struct ByteMasks {
  std::uint64_t quotes;         // '
  std::uint64_t double_quotes;  // "
  std::uint64_t dashes;         // -
  std::uint64_t slashes;        // /
  std::uint64_t stars;          // *
  std::uint64_t crs;            // CR
  std::uint64_t lfs;            // LF
  std::uint64_t firsts;         // the terminator's first byte
  std::uint64_t spaces;         // IsSpaceByte
  std::uint64_t words;          // "fore", "key" or "rest" starts, any case
  std::uint64_t esses;          // s or S, which "set" starts with
  char after;                   // the byte after the 64, for what two bytes make
};

/// Every byte each comparison of MaskBytes is with, made once a Read.
template <class Block>
struct Splats {
  using Bytes = typename Block::Bytes;
  Bytes quote = Block::Splat('\'');
  Bytes double_quote = Block::Splat('"');
  Bytes dash = Block::Splat('-');
  Bytes slash = Block::Splat('/');
  Bytes star = Block::Splat('*');
  Bytes cr = Block::Splat('\r');
  Bytes lf = Block::Splat('\n');
  Bytes blank = Block::Splat(' ');  // also what makes an ASCII capital small
  Bytes minus_tab = Block::Splat(-'\t');
  Bytes four = Block::Splat(4);
  Bytes first;  // the terminator's first byte
  Bytes f = Block::Splat('f'), o = Block::Splat('o'), r = Block::Splat('r'), e = Block::Splat('e');
  Bytes k = Block::Splat('k'), y = Block::Splat('y'), s = Block::Splat('s'), t = Block::Splat('t');
};

/// The masks of the 64 bytes at `p`, reading p[0] to p[kReach - 1].
template <class Block>
[[gnu::always_inline]] inline ByteMasks MaskBytes(const char* p, const Splats<Block>& k) {
  using Bytes = typename Block::Bytes;
  ByteMasks m{};
  for (int at = 0; at < 64; at += Block::kWidth) {
    const Bytes c0 = Block::Load(p + at);
    // Small letters, for the words: capitals made small, and nothing else made a letter.
    const Bytes l0 = c0 | k.blank;
    const Bytes l1 = Block::Load(p + at + 1) | k.blank;
    const Bytes l2 = Block::Load(p + at + 2) | k.blank;
    const Bytes l3 = Block::Load(p + at + 3) | k.blank;
    auto bits = [at](Bytes bytes) { return Block::Bits(bytes) << at; };
    const Bytes fore = Block::Eq(l0, k.f) & Block::Eq(l1, k.o) & Block::Eq(l2, k.r) & Block::Eq(l3, k.e);
    const Bytes key = Block::Eq(l0, k.k) & Block::Eq(l1, k.e) & Block::Eq(l2, k.y);
    const Bytes rest = Block::Eq(l0, k.r) & Block::Eq(l1, k.e) & Block::Eq(l2, k.s) & Block::Eq(l3, k.t);
    // Blank, or tab to carriage return (9 to 13): c - 9 at most 4.
    const Bytes space = Block::Eq(c0, k.blank) | Block::AtMost(Block::Add(c0, k.minus_tab), k.four);

    m.quotes |= bits(Block::Eq(c0, k.quote));
    m.double_quotes |= bits(Block::Eq(c0, k.double_quote));
    m.dashes |= bits(Block::Eq(c0, k.dash));
    m.slashes |= bits(Block::Eq(c0, k.slash));
    m.stars |= bits(Block::Eq(c0, k.star));
    m.crs |= bits(Block::Eq(c0, k.cr));
    m.lfs |= bits(Block::Eq(c0, k.lf));
    m.firsts |= bits(Block::Eq(c0, k.first));
    m.spaces |= bits(space);
    m.words |= bits(fore | key | rest);
    m.esses |= bits(Block::Eq(l0, k.s));
  }
  m.after = p[64];
  return m;
}

/// Where each byte of `mask` is followed by a byte of `next` (whose bit for
/// the byte after the 64 is `after`).
inline std::uint64_t Followed(std::uint64_t mask, std::uint64_t next, bool after) {
  return mask & ((next >> 1) | std::uint64_t{after} << 63);
}

/// Bits 0 to k - 1; all of them from k = 64 on.
inline std::uint64_t Below(int k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

/// Bits a to e - 1.
inline std::uint64_t Span(int a, int e) { return Below(e) & ~Below(a); }

/// The carry, and whether the plain rule of statements holds: a terminator
/// of one byte, none half read, no head to read.
struct Carry : WindowCarry {
  bool plain_statements;
};

inline bool PlainStatements(const ReaderState& s) {
  return s.terminator_size == 1 && s.terminator_rest == 0 && !s.head_active;
}

/// The window's delimiters, walked in order: LexWindow where more than '
/// quotes stand in its code. Bits below `b` are known.
[[gnu::noinline]] void LexByWalking(Carry& c, const ByteMasks& m, std::uint64_t valid, int n, int b, SqlWindow& w) {
  const std::uint64_t quotes = m.quotes & valid;
  const std::uint64_t double_quotes = m.double_quotes & valid;
  const std::uint64_t line_opens = Followed(m.dashes, m.dashes, m.after == '-');
  const std::uint64_t block_opens = Followed(m.slashes, m.stars, m.after == '*');
  const std::uint64_t block_closes = Followed(m.stars, m.slashes, m.after == '/');
  const std::uint64_t opens = (quotes | m.double_quotes | line_opens | block_opens) & valid;
  const std::uint64_t breaks = (m.crs | m.lfs) & valid;
  SqlLex& lex = c.lex;
  int from = b;                                                            // where the region at hand began
  int close_from = lex == SqlLex::kBlockComment && c.close_guard ? 1 : 0;  // no "*/" before
  c.close_guard = false;
  for (;;) {
    switch (lex) {
      case SqlLex::kCode: {
        const std::uint64_t next = opens & ~Below(b);
        if (next == 0) return;
        from = std::countr_zero(next);
        const std::uint64_t bit = std::uint64_t{1} << from;
        lex = (quotes & bit) != 0          ? SqlLex::kString
              : (double_quotes & bit) != 0 ? SqlLex::kQuotedName
              : (line_opens & bit) != 0    ? SqlLex::kLineComment
                                           : SqlLex::kBlockComment;
        b = from + (lex == SqlLex::kString || lex == SqlLex::kQuotedName ? 1 : 2);
        close_from = b;  // read by a block comment alone: "/*/" does not close
        break;
      }
      case SqlLex::kString:
      case SqlLex::kQuotedName: {
        const bool string = lex == SqlLex::kString;
        const std::uint64_t close = (string ? quotes : double_quotes) & ~Below(b);
        const int end = close == 0 ? n : std::countr_zero(close) + 1;
        (string ? w.strings : w.quoted_names) |= Span(from, end) & valid;
        if (close == 0) return;
        lex = SqlLex::kCode;
        b = end;
        break;
      }
      case SqlLex::kBlockComment: {
        const std::uint64_t close = block_closes & valid & ~Below(close_from);
        if (close == 0) {
          w.comments |= Span(from, 64) & valid;
          c.close_guard = close_from > n;
          return;
        }
        const int at = std::countr_zero(close);
        w.comments |= Span(from, at + 2) & valid;
        lex = SqlLex::kCode;
        if (at + 1 == n) {  // its "/" is the next window's first byte
          c.comment_tail = true;
          return;
        }
        b = at + 2;
        break;
      }
      case SqlLex::kLineComment: {
        const std::uint64_t close = breaks & ~Below(b);
        if (close == 0) {
          w.comments |= Span(from, 64) & valid;
          return;
        }
        const int at = std::countr_zero(close);
        w.comments |= Span(from, at);  // the line end is code
        lex = SqlLex::kCode;
        b = at;
        break;
      }
    }
  }
}

/// Where the window's `n` bytes (the bits of `valid`) stand, from where the
/// last window left off, into `w`; leaves in `c` where the next one starts.
template <class Block>
[[gnu::always_inline]] inline void LexWindow(Carry& c, const ByteMasks& m, std::uint64_t valid, int n, SqlWindow& w) {
  w.comments = 0;
  w.strings = 0;
  w.quoted_names = 0;
  int b = 0;
  if (c.comment_tail) {
    w.comments = 1;
    b = 1;
    c.comment_tail = false;
  } else if (c.lex == SqlLex::kCode || c.lex == SqlLex::kString) {
    // Only ' quotes in code: the strings are where the count of quotes so
    // far is odd. No "-" or "/" in code, the most windows, opens no comment.
    const std::uint64_t quotes = m.quotes & valid;
    const std::uint64_t inside = Block::PrefixXor(quotes) ^ (c.lex == SqlLex::kString ? ~std::uint64_t{0} : 0);
    const std::uint64_t strings = (inside | quotes) & valid;
    const std::uint64_t code = valid & ~strings;
    if (((m.double_quotes | m.dashes | m.slashes) & code) == 0 ||
        ((m.double_quotes | Followed(m.dashes, m.dashes, m.after == '-') |
          Followed(m.slashes, m.stars, m.after == '*')) &
         code) == 0) {
      w.strings = strings;
      c.lex = (inside >> (n - 1) & 1) != 0 ? SqlLex::kString : SqlLex::kCode;
      return;
    }
  } else if (c.lex == SqlLex::kBlockComment) {
    if ((m.stars & valid) == 0 ||
        (Followed(m.stars, m.slashes, m.after == '/') & valid & ~std::uint64_t{c.close_guard}) == 0) {
      w.comments = valid;
      c.close_guard = false;
      return;
    }
  } else if (c.lex == SqlLex::kLineComment && ((m.crs | m.lfs) & valid) == 0) {
    w.comments = valid;
    return;
  }
  LexByWalking(c, m, valid, n, b, w);
}

/// One window: the `n` bytes at `p` (the bits of `valid`), whose masks are
/// made from `source`, `offset` bytes into the script.
template <class Block>
[[gnu::always_inline]] inline void ReadWindow(ReaderState& s, Carry& c, Splats<Block>& splats, const char* p,
                                              const char* source, int n, std::uint64_t valid, const char* readable,
                                              std::uint64_t offset, SqlWindow& w) {
  const ByteMasks m = MaskBytes<Block>(source, splats);

  const std::uint64_t lfs = m.lfs & valid;
  if ((m.crs & valid) == 0) {  // LF line ends alone, as in most scripts
    w.line_ends = lfs;
    w.bare_line_ends = lfs & ~std::uint64_t{c.crlf_split};
    c.crlf_split = false;
  } else {
    const std::uint64_t crlfs = Followed(m.crs, m.lfs, m.after == '\n') & valid;
    const std::uint64_t line_ends = lfs | (m.crs & valid & ~crlfs);
    w.line_ends = line_ends;
    w.bare_line_ends = line_ends & ~((crlfs << 1) | std::uint64_t{c.crlf_split});
    c.crlf_split = (crlfs >> (n - 1) & 1) != 0;
  }

  LexWindow<Block>(c, m, valid, n, w);
  const std::uint64_t code = valid & ~w.not_code();
  const std::uint64_t firsts = m.firsts & code;
  const std::uint64_t heads = valid & ~m.spaces & ~w.comments;
  w.words = m.words & valid;

  if (c.plain_statements) {
    // Each statement starts at the first head after the end before it: a bit
    // added to a gap between heads carries up to the head above it.
    const std::uint64_t after_ends = (firsts << 1) | std::uint64_t{c.start_pending};
    const std::uint64_t gaps = ~heads;
    const std::uint64_t sum = gaps + (after_ends & gaps);
    const std::uint64_t starts = (after_ends | sum) & heads;
    if ((starts & m.esses) == 0) {
      w.statement_ends = firsts;
      w.statement_starts = starts;
      c.start_pending = sum < gaps || (firsts >> 63) != 0;  // a carry out: no head after the last end
      return;
    }
  }
  s.offset = offset;
  ReadStatementsSlowly(s, c.start_pending, p, n, readable, firsts, heads, m.esses & valid, w);
  c.plain_statements = PlainStatements(s);
  splats.first = Block::Splat(s.terminator[0]);
}

/// Reads the `size` bytes at `text` with Block, as SqlReader::Read.
template <class Block>
inline void ReadWindows(ReaderState& s, const char* text, std::size_t size, const char* readable, SqlWindow* windows) {
  if (s.head_active && !s.head.decided()) ReadHeadOn(s, text, readable);
  Splats<Block> splats;
  splats.first = Block::Splat(s.terminator[0]);
  // GCC would make each again where it is used, two instructions more a
  // comparison: hidden from it, they are read from memory instead.
  asm("" : "+m"(splats));
  char pad[128];
  Carry c{s.carry, PlainStatements(s)};
  const std::uint64_t offset = s.offset;
  std::size_t at = 0;
  // Whole windows with the 3 bytes after them readable: the most of them.
  for (; size - at >= 64 && readable - (text + at) >= kReach; at += 64) {
    ReadWindow<Block>(s, c, splats, text + at, text + at, 64, ~std::uint64_t{0}, readable, offset + at,
                      windows[at / 64]);
  }
  for (; at < size; at += 64) {
    const char* const p = text + at;
    const int n = size - at < 64 ? static_cast<int>(size - at) : 64;
    const char* source = p;
    if (readable - p < kReach) {
      // Zeros past what may be read: no token crosses `readable`, so they
      // change no mask of the bytes before it.
      std::memset(pad, 0, sizeof pad);
      std::memcpy(pad, p, static_cast<std::size_t>(readable - p));
      source = pad;
    }
    ReadWindow<Block>(s, c, splats, p, source, n, Below(n), readable, offset + at, windows[at / 64]);
  }
  s.carry = c;
  s.offset = offset + size;
}

}  // namespace
}  // namespace ibconv::sql_reading

#endif  // IBCONV_SQL_READER_BODY_H_
