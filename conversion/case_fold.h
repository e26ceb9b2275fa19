// Case-insensitive matching of script text under Windows-1251, byte for byte,
// so a place found in folded text is the same place in the original.
#ifndef IBCONV_CONVERSION_CASE_FOLD_H_
#define IBCONV_CONVERSION_CASE_FOLD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ibconv {

/// `text` with every byte replaced by its capital under Windows-1251 (bytes without one stay), of the same length.
std::string Fold(std::string_view text);

/// A pattern prepared for repeated case-insensitive searches.
class NoCaseNeedle {
 public:
  explicit NoCaseNeedle(std::string_view pattern);

  std::size_t size() const { return folded_.size(); }

  /// The first place at or after `from` in `haystack` that holds the pattern; npos if none or the pattern is empty.
  std::size_t FindIn(std::string_view haystack, std::size_t from = 0) const;

 private:
  std::string folded_;
  // The bytes that fold to the pattern's first and last (one twice, if alone): tested at sixteen places at
  // once, the whole compared where both agree.
  char first_[2] = {0, 0};
  char last_[2] = {0, 0};
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_CASE_FOLD_H_
