// Converts arbitrary text as it streams by, at every cutting block size and
// in reads of a fuzzed size, and compares the output with the plain
// conversion: byte for byte the same, and a text holding a NUL byte refused
// at its offset. A script of realistic lines picked by the first bytes must
// convert to a fixed point: its output converts to itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/stream_rewrite.h"
#include "tests/test_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size < 1) return 0;
  // The first byte chooses the longest read.
  const std::size_t piece = 1 + data[0] % 128;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = text.find('\0');
  const std::string expected = nul == std::string::npos ? reference::Convert(text) : "";

  for (const std::size_t block : kCuttingBlockSizes) {
    const StreamRun run = Streamed(text, block, piece);
    FUZZ_CHECK(run.nul_offset == nul);
    if (nul == std::string::npos) FUZZ_CHECK(run.text == expected);
  }

  // The first bytes, read as choices of realistic lines: the script they
  // make converts to what converts to itself, at any block size. (A few
  // hundred lines show all a longer script would, and cost less.)
  const std::string once = ConvertedText(RealisticScript(std::string_view(text).substr(0, 256)));
  for (const std::size_t block : kCuttingBlockSizes) FUZZ_CHECK(Streamed(once, block, piece).text == once);
  return 0;
}
