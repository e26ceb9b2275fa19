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

/// The set bits of `mask`, counted in the register: where x86-64 may lack
/// popcnt, std::popcount is a call into the runtime library.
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

/// Bytes of the script with the reader's masks of them: [from, to), which
/// lie in the windows that start at `base` (windows[k] is about base[64k] to
/// base[64k + 63]), in the run of whole lines [run_begin, run_stop) at hand.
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
  /// Bytes the rule left alone whose words the pass read as it looked for the
  /// key: bit k of `code_word_windows` clear says window k (k < 64) holds no
  /// word mark in code among [from, to).
  bool code_words_marked = false;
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
  /// The bits of [from, to) that `mask` picks of each window, counted.
  template <typename Mask>
  std::size_t Count(Mask&& mask) const {
    std::size_t count = 0;
    ForEachWindow([&](std::size_t k, std::uint64_t valid) {
      count += static_cast<std::size_t>(CountBits(mask(windows[k]) & valid));
    });
    return count;
  }
};

/// A line the rule looked at (it holds ForeignKeyText, or follows one that
/// does), or one --sql's mends touch: its number from 0, its text, its own
/// line end ("" for a last line without one), which follows the text in
/// memory, and the edits written.
struct RuledLine {
  std::size_t number = 0;
  std::string_view text;
  std::string_view line_end;
  LineEdit edit;
  /// With --sql: what the line rule does to the line, if other than `edit`.
  const LineEdit* rule = nullptr;
  /// False only with --sql, for a line the mends touched alone.
  bool rule_looked = true;
  /// With --sql: the line comes out otherwise than the line rule writes it.
  bool mended = false;

  /// What the line rule does to the line.
  const LineEdit& rule_edit() const { return rule != nullptr ? *rule : edit; }
};

/// What receives a script from WalkLines, in order.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;

  /// Every byte of the script once, in order, a piece at a time (pieces may
  /// start and end inside a line). A line the rule looked at goes to Ruled
  /// first, then its bytes come here, `ruled`.
  virtual void Read(const MaskedText& /*text*/) {}

  /// Lines the rule leaves alone, after their bytes went to Read: those of
  /// [p, end) that start before `stop`, a line start (or `end` once every
  /// line is whole), the first numbered `first`. Text kept past the call is
  /// kept by `keeper`.
  virtual void Untouched(const char* /*p*/, const char* /*end*/, const char* /*stop*/, std::size_t /*first*/,
                         const LineKeeper& /*keeper*/) {}

  /// One line the rule looked at, or the mends touched; text kept past the
  /// call is kept by `keeper`.
  virtual void Ruled(const RuledLine& line, const LineKeeper& keeper) = 0;

  /// With --sql: what the line rule gets wrong on the lines [first, end) that
  /// come next is mended (they lie in statements mended whole, or are written
  /// otherwise than the rule writes them).
  virtual void Answered(std::size_t /*first*/, std::size_t /*end*/) {}

  /// With --sql: the statement next, whose clause starts on line `line`, is
  /// one the mends cannot read, left as the line rule writes it.
  virtual void NotMended(std::size_t /*line*/) {}

  /// Every line has been handed on; there were `lines`.
  virtual void Finish(std::size_t /*lines*/) {}

  /// Whether line numbers are wanted: the plain conversion does without.
  virtual bool WantsLineNumbers() const { return true; }

  /// Whether MaskedText::code_word_windows is wanted.
  virtual bool WantsCodeWordWindows() const { return false; }
};

/// What the pass does to the lines: the line rule; nothing; or the rule where
/// it is right and the SQL mended where it is not (--sql).
enum class LineRule : unsigned char { kForeignKeys, kNone, kSql };

/// Reads a script from `in` (of about `expected_size` bytes) a block at a
/// time and hands all of it to each of `visitors` in turn; where none wants
/// line numbers, every number is 0. Throws as WholeLinesReader::Next and
/// whatever a visitor throws.
void WalkLines(ByteSource& in, std::size_t expected_size, std::initializer_list<LineVisitor*> visitors, std::size_t block_size = kStreamBlockSize,
               LineRule rule = LineRule::kForeignKeys);

/// The number of lines of a script read from `in`, as the conversion splits
/// it. Throws as WholeLinesReader::Next.
std::size_t CountLines(ByteSource& in, std::size_t expected_size, std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_WALK_H_
