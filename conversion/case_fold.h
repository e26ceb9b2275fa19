// Case-insensitive matching of 8-bit script text under Windows-1251. Scripts
// keep their bytes; case is ignored only in comparing, byte for byte, so a
// place found in folded text is the same place in the original.
#ifndef IBCONV_CONVERSION_CASE_FOLD_H_
#define IBCONV_CONVERSION_CASE_FOLD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ibconv {

/// The capital of byte `c` under Windows-1251; bytes without one map to themselves.
unsigned char FoldByte(unsigned char c);

/// `text` with every byte replaced by its capital; the length never changes.
std::string Fold(std::string_view text);

/// A pattern prepared for repeated case-insensitive searches.
class NoCaseNeedle {
 public:
  /// Prepares `pattern` (given in any case).
  explicit NoCaseNeedle(std::string_view pattern);

  std::size_t size() const { return folded_.size(); }

  /// The first place at or after `from` in `haystack` that holds the pattern;
  /// npos when there is none or the pattern is empty.
  std::size_t FindIn(std::string_view haystack, std::size_t from = 0) const;

 private:
  /// Whether the pattern starts at `p`, which has size() bytes to read.
  bool MatchesAt(const char* p) const;

  std::string folded_;
  // The search tests the pattern's first and last byte at sixteen places at
  // once, each against the two bytes that fold to it (the same byte twice when
  // it has no other case), and compares the whole pattern where both agree.
  char first_[2] = {0, 0};
  char last_[2] = {0, 0};
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_CASE_FOLD_H_
