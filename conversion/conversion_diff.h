// What converting a script would change, shown as a unified diff without
// writing anything: the command line's --diff.
#ifndef IBCONV_CONVERSION_CONVERSION_DIFF_H_
#define IBCONV_CONVERSION_CONVERSION_DIFF_H_

#include <cstddef>
#include <string>

#include "conversion/byte_stream.h"
#include "conversion/whole_lines.h"

namespace ibconv {

/// What a conversion changes, counted.
struct ConversionSummary {
  std::size_t lines_changed = 0;      // lines whose text changes
  std::size_t clauses_rewritten = 0;  // foreign-key lines in the IB 4 form
  std::size_t restricts_replaced = 0; // "restrict" made "No Action"
  std::size_t lines_kept = 0;         // foreign-key lines already in the IB 5.11 form
  std::size_t line_ends_changed = 0;  // line ends that become CR LF, a missing last one included
  std::size_t nul_offset = std::string::npos;  // where a NUL byte stopped the diff; npos for none
  /// Whether the conversion writes other bytes than the script holds.
  bool ChangesAnything() const { return lines_changed > 0 || line_ends_changed > 0; }
};

/// The line that sums `summary` up, ending in a newline.
std::string SummaryLine(const ConversionSummary& summary);

/// Writes into `out` what converting the script read from `in` (of about
/// `expected_size` bytes) would change: the lines whose text changes as
/// `diff -u` shows them, with three lines of context and `name` in the
/// headers (none when no text changes), then SummaryLine. Line ends are only
/// counted. Holds a few lines at a time, not the script; a run of changes
/// too long to hold (about a megabyte of diff) is cut into hunks with less
/// context between them. Stops at a NUL byte, having written part of the
/// diff, with its offset in the summary.
ConversionSummary WriteConversionDiff(ByteSource& in, std::size_t expected_size, const std::string& name,
                                      ByteSink& out, std::size_t block_size = kStreamBlockSize);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_CONVERSION_DIFF_H_
