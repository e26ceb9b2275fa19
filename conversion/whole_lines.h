// Reading a script a block at a time, handed on as runs of whole lines.
#ifndef IBCONV_CONVERSION_WHOLE_LINES_H_
#define IBCONV_CONVERSION_WHOLE_LINES_H_

#include <cstddef>
#include <functional>
#include <string_view>

#include "conversion/byte_stream.h"

namespace ibconv {

/// Bytes read at a time. A line longer than this is gathered whole, in room
/// grown for it.
inline constexpr std::size_t kStreamBlockSize = std::size_t{1} << 20;

/// Takes the whole lines of [begin, stop); [stop, end) is the start of the
/// next line, which is handed on again, with more of it, in the next run.
/// Line ends are CR, LF or CR LF; a CR LF is never cut.
using WholeLinesConsumer = std::function<void(const char* begin, const char* end, const char* stop)>;

/// Reads `in` (of about `expected_size` bytes) into a block of `block_size`
/// bytes (less for a smaller script) and hands each run of whole lines to
/// `consume`, the last one with every line whole. Returns the offset of the
/// first NUL byte, where it stops, or npos when there is none.
std::size_t ReadWholeLines(ByteSource& in, std::size_t expected_size, std::size_t block_size,
                           const WholeLinesConsumer& consume);

/// The number of lines of the script read from `in` (of about
/// `expected_size` bytes), as RewriteStream splits it, and the offset of its
/// first NUL byte (npos when there is none; the count then stops there).
struct LineCount {
  std::size_t lines = 0;
  std::size_t nul_offset = std::string_view::npos;
};
LineCount CountLines(ByteSource& in, std::size_t expected_size, std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_WHOLE_LINES_H_
