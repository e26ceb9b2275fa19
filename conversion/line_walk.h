// The one pass over a script's lines: the rule done where it applies, every
// line handed on, in order, to what consumes it (the output, the diff, the
// findings). Lines the rule cannot touch are passed over a run at a time.
#ifndef IBCONV_CONVERSION_LINE_WALK_H_
#define IBCONV_CONVERSION_LINE_WALK_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/whole_lines.h"

namespace ibconv {

/// What receives a script's lines from WalkLines, each exactly once, in order.
class LineVisitor {
 public:
  virtual ~LineVisitor() = default;

  /// Lines the rule leaves alone, a run at a time: the lines of the text
  /// [p, end) that start before `stop`, a line start (or `end` once every line
  /// is whole). Line ends are CR, LF or CR LF, a CR LF never cut; the last
  /// line of the script may have none. `first` is the number of the first of
  /// them, counted from 0.
  virtual void Untouched(const char* p, const char* end, const char* stop, std::size_t first) = 0;

  /// One line the rule looked at (it holds ForeignKeyText, or follows a line
  /// that does): its number from 0, its text as read (`before`) and as
  /// written (`after`, the same text when the rule changed nothing), the bytes
  /// of its own line end ("\r\n", "\n", "\r", or "" for a last line without
  /// one), which follows `before` in memory, and the rule's edits.
  virtual void Ruled(std::size_t number, std::string_view before, std::string_view after,
                     std::string_view line_end, const LineEdit& edit) = 0;

  /// Every line has been handed on; there were `lines`.
  virtual void Finish(std::size_t /*lines*/) {}

  /// Whether the line numbers handed on are wanted: counting lines costs a
  /// scan of every untouched one, which the plain conversion does without.
  virtual bool WantsLineNumbers() const { return true; }

  /// Whether Ruled's `after` is wanted. One that does the edits from `before`
  /// itself spares the pass a copy of each edited line: a line may be huge.
  virtual bool WantsEditedText() const { return true; }

  /// Set by the pass to what keeps text of the lines at hand past them, and
  /// back to null when it is done.
  void KeepLinesBy(const LineKeeper* keeper) { keeper_ = keeper; }

 protected:
  /// `text`, which lies in the lines at hand (Untouched's text or Ruled's
  /// `before` and `line_end`), held past them: see LineKeeper::Keep; a copy
  /// outside a pass.
  KeptText Keep(std::string_view text) const { return keeper_ != nullptr ? keeper_->Keep(text) : KeptText(text); }

 private:
  const LineKeeper* keeper_ = nullptr;
};

/// Reads the script `name` from `in` (of about `expected_size` bytes), a block
/// at a time, and hands every line to each of `visitors` in turn. Where no
/// visitor wants line numbers, every number handed on is 0. Throws as
/// ReadWholeLines, at a NUL byte, and whatever a visitor throws.
void WalkLines(ByteSource& in, std::size_t expected_size, const std::string& name,
               std::initializer_list<LineVisitor*> visitors, std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_WALK_H_
