// The conversion: a script rewritten as it streams by, a block at a time,
// never held whole in memory. The command line, --diff and the window all
// convert through it.
#ifndef IBCONV_CONVERSION_STREAM_REWRITE_H_
#define IBCONV_CONVERSION_STREAM_REWRITE_H_

#include <cstddef>
#include <string_view>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/whole_lines.h"

namespace ibconv {

/// Writes into `out` the script read from `in` (of about `expected_size`
/// bytes), converted: split into lines at CR, LF or CR LF (a line end at the
/// very end adds no line), every line that holds ForeignKeyText rewritten by
/// RewriteKeyLine and the line after it by RewriteLineAfterKey, in one pass
/// from the first line to the last, and every line ended by CR LF. Calls
/// `progress`, when given, with the index of each line holding the key.
/// Returns the offset of the first NUL byte, where it stops, having written a
/// part of the output that must not be used; npos when there is none.
std::size_t RewriteStream(ByteSource& in, ByteSink& out, std::size_t expected_size,
                          const ProgressReport& progress = {}, std::size_t block_size = kStreamBlockSize);

/// Writes into `out` the script read from `in` with its lines split as
/// RewriteStream splits them and ended by CR LF, and no other change. Returns
/// as RewriteStream does.
std::size_t ReendLines(ByteSource& in, ByteSink& out, std::size_t expected_size,
                       std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_STREAM_REWRITE_H_
