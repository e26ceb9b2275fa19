// Converting a script as it streams by, a block at a time, for the batch run:
// what loading it into ScriptLines, RewriteForeignKeys and saving it do, without
// ever holding the whole script in memory.
#ifndef IBCONV_CONVERSION_STREAM_REWRITE_H_
#define IBCONV_CONVERSION_STREAM_REWRITE_H_

#include <cstddef>
#include <string>

#include "conversion/file_io.h"
#include "conversion/whole_lines.h"

namespace ibconv {

/// Writes into `out` the script read from `in` (of about `expected_size`
/// bytes) as loading it, RewriteForeignKeys and WriteTo would: the same line
/// splitting, the same edits, every line ended by CR LF. Returns false at a
/// NUL byte, having written a part of the output that must not be used.
bool RewriteStream(ByteSource& in, ByteSink& out, std::size_t expected_size,
                   std::size_t block_size = kStreamBlockSize);

/// Converts the script file at `source` into `target` with RewriteStream,
/// replacing `target` by rename as WriteFileSafely does. Returns false, with
/// `target` untouched, where this way does not apply or something fails:
/// `source` cannot be opened, is no regular file, holds a NUL byte, cannot be
/// read or changes while it is read; `target` would have to be written in
/// place, or cannot be written. The caller then converts through ScriptLines,
/// which meets the same trouble and reports it. Converting in place (`target`
/// is `source`), the script is not replaced unless its path still names the
/// file that was read: an editor may have saved a new one meanwhile.
bool TryConvertFileStreaming(const std::string& source, const std::string& target);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_STREAM_REWRITE_H_
