// The one pass over a script's lines: the SQL reader's masks made once, the
// rule done where it applies, and every byte and every line handed on, in
// order, to what consumes them (the output, the diff, the findings).
#ifndef IBCONV_CONVERSION_LINE_WALK_H_
#define IBCONV_CONVERSION_LINE_WALK_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/whole_lines.h"
#include "sql/sql_reader.h"

namespace ibconv {

/// The set bits of `mask`, counted in the register: without popcnt, GCC's std::popcount is a library call.
inline int CountBits(std::uint64_t mask) {
#if defined(__POPCNT__) || !defined(__x86_64__)
  return std::popcount(mask);
#else
  mask = mask - ((mask >> 1) & 0x5555555555555555u);
  mask = (mask & 0x3333333333333333u) + ((mask >> 2) & 0x3333333333333333u);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((mask * 0x0101010101010101u) >> 56);
#endif
}

/// Bytes [from, to) of the run of whole lines [run_begin, run_stop), with the
/// reader's masks of them: windows[k] is about base[64k] to base[64k + 63].
struct MaskedText {
  const char* base = nullptr;
  const SqlWindow* windows = nullptr;
  const char* from = nullptr;
  const char* to = nullptr;
  const char* run_begin = nullptr;
  const char* run_stop = nullptr;
  std::size_t line = 0;  // the number, from 0, of the line `from` is in
  bool ruled = false;    // bytes of the line last handed to Ruled (its line end included)
  std::string_view terminator;  // the statement terminator in force at `to`
  /// Bit k clear: window k holds no word in code among [from, to), as the key's search found; all set if unsearched.
  std::uint64_t code_word_windows = ~std::uint64_t{0};

  std::size_t first_window() const { return static_cast<std::size_t>(from - base) / 64; }
  std::size_t end_window() const { return (static_cast<std::size_t>(to - base) + 63) / 64; }
  /// The bits of window `k` that are about bytes of [from, to).
  std::uint64_t Valid(std::size_t k) const {
    const std::ptrdiff_t lo = from - (base + 64 * k);
    const std::ptrdiff_t hi = to - (base + 64 * k);
    const std::uint64_t below_hi = hi >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
    const std::uint64_t from_lo = lo <= 0 ? ~std::uint64_t{0} : ~((std::uint64_t{1} << lo) - 1);
    return below_hi & from_lo;
  }
  /// Calls `window(k, valid)` for each window k of the text, with Valid(k).
  template <typename Window>
  void ForEachWindow(Window&& window) const {
    const std::size_t first = first_window();
    const std::size_t end = end_window();
    window(first, Valid(first));
    if (end - first < 2) return;
    for (std::size_t k = first + 1; k + 1 < end; ++k) window(k, ~std::uint64_t{0});
    window(end - 1, Valid(end - 1));
  }
  /// Whether the last byte of [from, to) ends a line.
  bool EndsLine() const {
    const auto last = static_cast<std::size_t>(to - 1 - base);
    return (windows[last / 64].line_ends >> (last % 64) & 1) != 0;
  }
  /// The bits `mask` picks of each window among [from, to), counted.
  template <typename Mask>
  std::size_t Count(Mask&& mask) const {
    std::size_t count = 0;
    ForEachWindow([&](std::size_t k, std::uint64_t valid) {
      count += static_cast<std::size_t>(CountBits(mask(windows[k]) & valid));
    });
    return count;
  }
};

/// A line the rule looked at (it holds the key, or follows one that does), or one --sql's mends touch, with its
/// line end ("" at the very end), which follows the text in memory, and the edits written.
struct RuledLine {
  std::size_t number = 0;
  std::string_view text;
  std::string_view line_end;
  const LineEdit& edit;
  const LineEdit& rule;     // what the line rule does to it: `edit` but with --sql
  bool rule_looked = true;  // false only with --sql, for a line the mends touched alone
  bool mended = false;      // with --sql: written otherwise than the line rule would
};

/// What receives a script from WalkLines, in order.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;

  /// Every byte once, in order, in pieces that may cut lines; a line the
  /// rule looked at goes to Ruled first, then comes here `ruled`.
  virtual void Read(const MaskedText& /*text*/) {}

  /// The whole lines of [p, stop), which the rule leaves alone, after their bytes went to Read.
  virtual void Untouched(const char* /*p*/, const char* /*stop*/, const LineKeeper& /*keeper*/) {}

  virtual void Ruled(const RuledLine& line, const LineKeeper& keeper) = 0;

  /// With --sql: the lines [first, end) next are mended where the line rule
  /// is wrong (whole statements, or lines written otherwise than it would).
  virtual void Answered(std::size_t /*first*/, std::size_t /*end*/) {}

  /// With --sql: the next statement, its clause on line `line`, is one the mends cannot read, left to the line rule.
  virtual void NotMended(std::size_t /*line*/) {}

  virtual void Finish(std::size_t /*lines*/) {}

  /// The plain conversion does without line numbers.
  virtual bool WantsLineNumbers() const { return true; }

  virtual bool WantsCodeWordWindows() const { return false; }
};

/// What the pass does to the lines: the line rule; nothing; or the rule where right, the SQL mended elsewhere (--sql).
enum class LineRule : unsigned char { kForeignKeys, kNone, kSql };

/// Reads a script of about `expected_size` bytes from `in` a block at a time and hands all of it to each of
/// `visitors` in turn (every line numbered 0 where none wants numbers). Throws as WholeLinesReader::Next and they do.
void WalkLines(ByteSource& in, std::size_t expected_size, std::initializer_list<LineVisitor*> visitors, std::size_t block_size = kStreamBlockSize,
               LineRule rule = LineRule::kForeignKeys);

/// The lines of a script, as the conversion splits it. Throws as WholeLinesReader::Next.
std::size_t CountLines(ByteSource& in, std::size_t expected_size, std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_WALK_H_
