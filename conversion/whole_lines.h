// Reading a script a block at a time, handed on as runs of whole lines.
#ifndef IBCONV_CONVERSION_WHOLE_LINES_H_
#define IBCONV_CONVERSION_WHOLE_LINES_H_

#include <cstddef>
#include <functional>
#include <string>

#include "conversion/byte_stream.h"

namespace ibconv {

/// Bytes read at a time. A line longer than this is gathered whole, in room
/// grown for it.
inline constexpr std::size_t kStreamBlockSize = std::size_t{1} << 20;

/// Takes the whole lines of [begin, stop); [stop, end) is the start of the
/// next line, which is handed on again, with more of it, in the next run.
/// Line ends are CR, LF or CR LF; a CR LF is never cut.
using WholeLinesConsumer = std::function<void(const char* begin, const char* end, const char* stop)>;

/// Reads the script `name` from `in` (of about `expected_size` bytes) into a
/// block of `block_size` bytes (less for a smaller script) and hands each run
/// of whole lines to `consume`, the last one with every line whole. A NUL
/// byte, which no script holds, ends the reading where it is met: throws
/// "File <name> is not a text script (NUL byte at offset N)", before any line
/// of its block is handed on.
void ReadWholeLines(ByteSource& in, std::size_t expected_size, const std::string& name, std::size_t block_size,
                    const WholeLinesConsumer& consume);

/// The number of lines of the script `name` read from `in` (of about
/// `expected_size` bytes), as the conversion splits it. Throws as ReadWholeLines.
std::size_t CountLines(ByteSource& in, std::size_t expected_size, const std::string& name,
                       std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_WHOLE_LINES_H_
