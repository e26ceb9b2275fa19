// The one pass over a script's lines: what receives them.
#ifndef IBCONV_CONVERSION_LINE_WALK_H_
#define IBCONV_CONVERSION_LINE_WALK_H_

#include <cstddef>
#include <string_view>

#include "conversion/foreign_key_rewrite.h"

namespace ibconv {

/// What receives a script's lines from WalkLines, in order, each exactly once.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;
  /// Lines the rule leaves alone, passed a run at a time: the lines of the text
  /// [p, end) that start before `stop` (a line start, or `end` once every line is
  /// whole). Line ends are CR, LF or CR LF, a CR LF never cut; the last line of
  /// the script may have no line end. `first` is the number of the first of them,
  /// counted from 0.
  virtual void Untouched(const char* p, const char* end, const char* stop, std::size_t first) = 0;
  /// One line the rule looked at (it holds "Foreign Key" in any case, or follows
  /// a line that does): its number from 0, its text as read (`before`, no line
  /// end) and as written (`after`), the bytes of its own line end ("\r\n", "\n",
  /// "\r", or "" for a last line without one), and what the rule did.
  virtual void Ruled(std::size_t number, std::string_view before, std::string_view after,
                     std::string_view line_end, const LineEdit& edit) = 0;
  /// Every line has been handed on; `lines` is how many there were.
  virtual void Finish(std::size_t /*lines*/) {}
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_WALK_H_
