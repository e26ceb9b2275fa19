// The reader's one body, written once over a Block (byte_blocks.h) and
// compiled once for each: sixty-four bytes a step, the bytes compared into
// bit masks, then where each byte stands worked out with bit arithmetic on
// those masks. Private to sql/; like byte_blocks.h, everything here has
// internal linkage, as the AVX2 file compiles it for AVX2.
#ifndef IBCONV_SQL_READER_BODY_H_
#define IBCONV_SQL_READER_BODY_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sql/byte_blocks.h"
#include "sql/reader_state.h"
#include "sql/sql_reader.h"

namespace ibconv::sql_reading {
namespace {

/// Bytes a window's masks are made from: its 64 and the 3 after, for "fore"
/// and "rest" starting at its last byte.
constexpr int kReach = 64 + 3;

/// What a window's bytes are, each mask bit i about byte i.
struct ByteMasks {
  std::uint64_t quotes;          // '
  std::uint64_t double_quotes;   // "
  std::uint64_t line_opens;      // the first "-" of "--"
  std::uint64_t block_opens;     // the "/" of "/*"
  std::uint64_t block_closes;    // the "*" of "*/"
  std::uint64_t crs;             // CR
  std::uint64_t lfs;             // LF
  std::uint64_t crlfs;           // a CR that an LF follows
  std::uint64_t firsts;          // the terminator's first byte
  std::uint64_t spaces;          // IsSpaceByte
  std::uint64_t words;           // "fore", "key" or "rest" starts, any case
  std::uint64_t sets;            // "set" starts, any case
  std::uint64_t parentheses;     // (
};

/// The masks of the 64 bytes at `p`, reading p[0] to p[kReach - 1].
template <class Block>
inline ByteMasks MaskBytes(const char* p, char first) {
  using Bytes = typename Block::Bytes;
  const Bytes small = Block::Splat(0x20);  // ASCII capitals made small, as the words are looked for
  auto is = [](Bytes bytes, char c) { return Block::Eq(bytes, Block::Splat(c)); };
  ByteMasks m{};
  for (int at = 0; at < 64; at += Block::kWidth) {
    const Bytes c0 = Block::Load(p + at);
    const Bytes c1 = Block::Load(p + at + 1);
    const Bytes l0 = Block::Or(c0, small);
    const Bytes l1 = Block::Or(c1, small);
    const Bytes l2 = Block::Or(Block::Load(p + at + 2), small);
    const Bytes l3 = Block::Or(Block::Load(p + at + 3), small);
    auto bits = [at](Bytes bytes) { return Block::Bits(bytes) << at; };

    const Bytes lf = is(c0, '\n');
    const Bytes cr = is(c0, '\r');
    const Bytes e1 = is(l1, 'e');
    const Bytes fore = Block::And(Block::And(is(l0, 'f'), is(l1, 'o')), Block::And(is(l2, 'r'), is(l3, 'e')));
    const Bytes key = Block::And(Block::And(is(l0, 'k'), e1), is(l2, 'y'));
    const Bytes rest = Block::And(Block::And(is(l0, 'r'), e1), Block::And(is(l2, 's'), is(l3, 't')));
    // Blank, or tab to carriage return (9 to 13): c - 9 at most 4.
    const Bytes space = Block::Or(is(c0, ' '), Block::AtMost(Block::Add(c0, Block::Splat(-9)), Block::Splat(4)));

    m.quotes |= bits(is(c0, '\''));
    m.double_quotes |= bits(is(c0, '"'));
    m.line_opens |= bits(Block::And(is(c0, '-'), is(c1, '-')));
    m.block_opens |= bits(Block::And(is(c0, '/'), is(c1, '*')));
    m.block_closes |= bits(Block::And(is(c0, '*'), is(c1, '/')));
    m.crs |= bits(cr);
    m.lfs |= bits(lf);
    m.crlfs |= bits(Block::And(cr, is(c1, '\n')));
    m.firsts |= bits(is(c0, first));
    m.spaces |= bits(space);
    m.words |= bits(Block::Or(Block::Or(fore, key), rest));
    m.sets |= bits(Block::And(Block::And(is(l0, 's'), e1), is(l2, 't')));
    m.parentheses |= bits(is(c0, '('));
  }
  return m;
}

/// Bits 0 to k - 1; all of them from k = 64 on.
inline std::uint64_t Below(int k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

/// Bits a to e - 1.
inline std::uint64_t Span(int a, int e) { return Below(e) & ~Below(a); }

/// Bit i set where an odd number of bits 0 to i are: over the quotes, a
/// string's opening quote and the bytes inside it.
inline std::uint64_t PrefixXor(std::uint64_t m) {
  m ^= m << 1;
  m ^= m << 2;
  m ^= m << 4;
  m ^= m << 8;
  m ^= m << 16;
  m ^= m << 32;
  return m;
}

struct Lexed {
  std::uint64_t comments = 0;
  std::uint64_t strings = 0;
  std::uint64_t names = 0;
};

/// Where the window's `n` bytes stand, from where the last window left off;
/// leaves state.lex (and the comment's tail and guard) for the next one.
inline Lexed LexWindow(ReaderState& s, const ByteMasks& m, std::uint64_t valid, int n) {
  Lexed out;
  const std::uint64_t quotes = m.quotes & valid;
  int b = 0;  // bits below b are known
  if (s.comment_tail) {
    out.comments = 1;
    b = 1;
    s.comment_tail = false;
  } else if (s.lex == SqlLex::kCode || s.lex == SqlLex::kString) {
    // Only ' quotes in code: the strings are where the count of quotes so far is odd.
    const std::uint64_t inside = PrefixXor(quotes) ^ (s.lex == SqlLex::kString ? ~std::uint64_t{0} : 0);
    const std::uint64_t strings = (inside | quotes) & valid;
    if (((m.double_quotes | m.line_opens | m.block_opens) & valid & ~strings) == 0) {
      out.strings = strings;
      s.lex = (inside >> (n - 1) & 1) != 0 ? SqlLex::kString : SqlLex::kCode;
      return out;
    }
  } else if (s.lex == SqlLex::kBlockComment) {
    if ((m.block_closes & valid & ~std::uint64_t{s.close_guard}) == 0) {
      out.comments = valid;
      s.close_guard = false;
      return out;
    }
  } else if (s.lex == SqlLex::kLineComment && ((m.crs | m.lfs) & valid) == 0) {
    out.comments = valid;
    return out;
  }

  // Walk the delimiters in order.
  const std::uint64_t opens = (quotes | m.double_quotes | m.line_opens | m.block_opens) & valid;
  const std::uint64_t breaks = (m.crs | m.lfs) & valid;
  SqlLex lex = s.lex;
  int from = b;                                               // where the region at hand began
  int close_from = lex == SqlLex::kBlockComment && s.close_guard ? 1 : 0;  // no "*/" before
  s.close_guard = false;
  for (;;) {
    switch (lex) {
      case SqlLex::kCode: {
        const std::uint64_t next = opens & ~Below(b);
        if (next == 0) {
          s.lex = SqlLex::kCode;
          return out;
        }
        const int o = std::countr_zero(next);
        const std::uint64_t bit = std::uint64_t{1} << o;
        from = o;
        if ((quotes & bit) != 0) {
          lex = SqlLex::kString;
          b = o + 1;
        } else if ((m.double_quotes & bit) != 0) {
          lex = SqlLex::kQuotedName;
          b = o + 1;
        } else if ((m.line_opens & bit) != 0) {
          lex = SqlLex::kLineComment;
          b = o + 2;
        } else {
          lex = SqlLex::kBlockComment;
          b = o + 2;
          close_from = o + 2;  // "/*/" does not close
        }
        break;
      }
      case SqlLex::kString:
      case SqlLex::kQuotedName: {
        const bool string = lex == SqlLex::kString;
        std::uint64_t& region = string ? out.strings : out.names;
        const std::uint64_t close = (string ? quotes : m.double_quotes & valid) & ~Below(b);
        if (close == 0) {
          region |= Span(from, 64) & valid;
          s.lex = lex;
          return out;
        }
        const int c = std::countr_zero(close);
        region |= Span(from, c + 1);
        lex = SqlLex::kCode;
        b = c + 1;
        break;
      }
      case SqlLex::kBlockComment: {
        const std::uint64_t close = m.block_closes & valid & ~Below(close_from);
        if (close == 0) {
          out.comments |= Span(from, 64) & valid;
          s.lex = lex;
          s.close_guard = close_from > n;
          return out;
        }
        const int c = std::countr_zero(close);
        out.comments |= Span(from, c + 2) & valid;
        if (c + 1 == n) {  // its "/" is the next window's first byte
          s.comment_tail = true;
          s.lex = SqlLex::kCode;
          return out;
        }
        lex = SqlLex::kCode;
        b = c + 2;
        break;
      }
      case SqlLex::kLineComment: {
        const std::uint64_t close = breaks & ~Below(b);
        if (close == 0) {
          out.comments |= Span(from, 64) & valid;
          s.lex = lex;
          return out;
        }
        const int c = std::countr_zero(close);
        out.comments |= Span(from, c);  // the line end is code
        lex = SqlLex::kCode;
        b = c;
        break;
      }
    }
  }
}

/// The first byte of `heads` at or after each bit of `after`, the bits of
/// `after` that find none in the window left in `rest`: each bit of `after`
/// on a gap is added to the gaps, and its carry runs up the gap to the head
/// above it.
inline std::uint64_t FirstHeads(std::uint64_t after, std::uint64_t heads, bool& rest) {
  const std::uint64_t gaps = ~heads;
  const std::uint64_t sum = gaps + (after & gaps);
  rest = sum < gaps;
  return (after | sum) & heads;
}

/// Reads the `size` bytes at `text` with Block, as SqlReader::Read.
template <class Block>
inline void ReadWindows(ReaderState& s, const char* text, std::size_t size, const char* readable,
                        SqlWindow* windows) {
  if (s.head_active && !s.head.decided()) ReadHeadOn(s, text, readable);
  alignas(64) char pad[128];
  for (std::size_t at = 0; at < size; at += 64) {
    const char* const p = text + at;
    const int n = size - at < 64 ? static_cast<int>(size - at) : 64;
    const std::uint64_t valid = Below(n);
    const char* source = p;
    if (readable - p < kReach) {
      // Zeros past what may be read: no token crosses `readable`, so they
      // change no mask of the bytes before it.
      std::memset(pad, 0, sizeof pad);
      std::memcpy(pad, p, static_cast<std::size_t>(readable - p));
      source = pad;
    }
    const ByteMasks m = MaskBytes<Block>(source, s.terminator[0]);
    SqlWindow& w = windows[at / 64];

    const std::uint64_t lfs = m.lfs & valid;
    const std::uint64_t crlfs = m.crlfs & valid;
    w.line_ends = lfs | (m.crs & valid & ~crlfs);
    w.bare_line_ends = w.line_ends & ~((crlfs << 1) | std::uint64_t{s.crlf_split});
    s.crlf_split = (crlfs >> (n - 1) & 1) != 0;

    const Lexed lexed = LexWindow(s, m, valid, n);
    w.comments = lexed.comments;
    w.strings = lexed.strings;
    w.quoted_names = lexed.names;
    const std::uint64_t code = valid & ~(lexed.comments | lexed.strings | lexed.names);
    const std::uint64_t firsts = m.firsts & code;
    const std::uint64_t heads = valid & ~m.spaces & ~lexed.comments;

    bool done = false;
    if (s.terminator_size == 1 && !s.head_active && s.terminator_rest == 0) {
      // Each statement starts at the first head after the end before it.
      bool rest = false;
      const std::uint64_t starts = FirstHeads((firsts << 1) | std::uint64_t{s.start_pending}, heads, rest);
      if ((starts & m.sets) == 0) {
        w.statement_ends = firsts;
        w.statement_starts = starts;
        s.start_pending = rest || (firsts >> 63) != 0;
        done = true;
      }
    }
    if (!done) {
      ReadStatementsSlowly(s, p, n, readable, firsts, code, heads, m.sets & valid, w.statement_ends,
                           w.statement_starts);
    }
    w.words = m.words & valid;
    w.parentheses = m.parentheses & valid;
    s.offset += static_cast<std::uint64_t>(n);
  }
}

}  // namespace
}  // namespace ibconv::sql_reading

#endif  // IBCONV_SQL_READER_BODY_H_
