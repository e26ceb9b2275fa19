// Reading a script a block at a time, handed on as runs of whole lines.
#ifndef IBCONV_CONVERSION_WHOLE_LINES_H_
#define IBCONV_CONVERSION_WHOLE_LINES_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "conversion/byte_stream.h"

namespace ibconv {

/// Bytes read at a time; a longer line is gathered whole, in room grown for it.
inline constexpr std::size_t kStreamBlockSize = std::size_t{1} << 20;

/// Text held past its run of lines: a copy, or a share of the room it was read into.
struct KeptText {
  std::shared_ptr<const void> holder;  // what `text` lies in; null in a default one, which holds none
  std::string_view text;
};

/// Keeps text of the run of whole lines at hand past that run.
class LineKeeper {
 public:
  /// `text`, of the run at hand: copied, or kept in its room if longer than a block (a copy would hold it twice).
  virtual KeptText Keep(std::string_view text) const = 0;

 protected:
  ~LineKeeper() = default;
};

class LineRoom;

/// Reads a script into a block of `block_size` bytes (less for a smaller script) and hands it out as runs of
/// whole lines; a CR LF is never cut.
class WholeLinesReader final : private LineKeeper {
 public:
  WholeLinesReader(ByteSource& in, std::size_t expected_size, std::size_t block_size);
  WholeLinesReader(const WholeLinesReader&) = delete;
  WholeLinesReader& operator=(const WholeLinesReader&) = delete;

  /// Reads the next run, the whole lines of [begin(), stop()) (the start of a line read after them is handed out
  /// again next); false at the end. At a NUL byte, which no script holds, throws ScriptError::NulByte
  /// with its offset before any line of its block is handed out.
  bool Next();
  const char* begin() const { return begin_; }
  const char* stop() const { return stop_; }
  bool last() const { return at_end_; }
  /// The next run starts with the lines from `from`, a line start of this one.
  void HandBack(const char* from) {
    stop_ = from;
    handed_back_ = true;
  }
  const LineKeeper& keeper() const { return *this; }

 private:
  KeptText Keep(std::string_view text) const override;

  ByteSource& in_;
  const std::size_t block_;         // the room read into first
  std::shared_ptr<LineRoom> room_;  // shared with what keeps a long line of it
  std::size_t read_before_ = 0;  // bytes read before the run at hand's
  bool at_end_ = false;
  bool handed_back_ = false;  // what is held over holds whole lines
  const char* begin_ = nullptr;
  const char* stop_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_WHOLE_LINES_H_
