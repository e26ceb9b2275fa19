// A whole ConversionDiff run in one call, for the tests and benchmarks.
#ifndef IBCONV_TESTS_WRITE_CONVERSION_DIFF_H_
#define IBCONV_TESTS_WRITE_CONVERSION_DIFF_H_

#include <cstddef>
#include <string>

#include "conversion/conversion_diff.h"

namespace ibconv {

/// Writes into `out` the ConversionDiff of the script `name` read from `in`
/// (of about `expected_size` bytes), with `name` in its headers. Throws at a
/// NUL byte (see WholeLinesReader::Next), having written part of the diff.
inline ConversionSummary WriteConversionDiff(ByteSource& in, std::size_t expected_size, const std::string& name,
                                             ByteSink& out, std::size_t block_size = kStreamBlockSize,
                                             LineRule rule = LineRule::kForeignKeys) {
  ConversionDiff diff(name, out);
  WalkLines(in, expected_size, {&diff}, block_size, rule);
  return diff.summary();
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_WRITE_CONVERSION_DIFF_H_
