// Splits arbitrary bytes into lines, read in blocks and reads of fuzzed sizes,
// and checks them against the plain rule: CountLines counts the lines
// SplitLines makes, the conversion writes as many lines each ended by CR LF,
// and apart from line ends changes nothing on a text without the key; both
// stop at the first NUL byte and give its offset.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/test_support.h"
#include "conversion/line_walk.h"
#include "fuzz/fuzz_support.h"

namespace {

/// `text` without its CR and LF bytes.
std::string WithoutLineEnds(std::string_view text) {
  std::string rest;
  for (char c : text) {
    if (c != '\r' && c != '\n') rest += c;
  }
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size < 2) return 0;
  // The first two bytes choose the block size and the longest read.
  const std::size_t block = 1 + data[0] % 64;
  const std::size_t piece = 1 + data[1] % 128;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t nul = text.find('\0');

  PieceSource counted_in(text, piece);
  std::size_t counted_lines = 0;
  std::size_t counted_nul = std::string::npos;
  try {
    counted_lines = CountLines(counted_in, text.size(), block);
  } catch (const ScriptError& error) {
    counted_nul = NulOffsetOf(error);
  }
  FUZZ_CHECK(counted_nul == nul);
  const StreamRun run = Streamed(text, block, piece);
  FUZZ_CHECK(run.nul_offset == nul);
  if (nul != std::string::npos) return 0;

  const std::vector<std::string> lines = reference::SplitLines(text);
  FUZZ_CHECK(counted_lines == lines.size());
  // Every CR and LF of the output is in a CR LF, one a line.
  std::size_t crlfs = 0;
  for (std::size_t at = 0; at < run.text.size(); ++at) {
    if (run.text[at] == '\r') FUZZ_CHECK(at + 1 < run.text.size() && run.text[at + 1] == '\n');
    if (run.text[at] == '\n') FUZZ_CHECK(at > 0 && run.text[at - 1] == '\r');
    crlfs += run.text[at] == '\n';
  }
  FUZZ_CHECK(crlfs == lines.size());
  if (reference::FindNoCase(text, ForeignKeyText) == std::string::npos) {
    FUZZ_CHECK(WithoutLineEnds(run.text) == WithoutLineEnds(text));
    FUZZ_CHECK(run.progress.empty());
  }
  return 0;
}
