// Converts arbitrary text as it streams by, in blocks and reads of fuzzed
// sizes, and compares the output with loading the whole text, rewriting it
// and saving it: they must be byte for byte the same, and a text holding a
// NUL byte must be refused. A script of realistic lines picked by the same
// bytes must convert to a fixed point: its output converts to itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/stream_rewrite.h"
#include "conversion/test_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size < 2) return 0;
  // The first two bytes choose the first block's size and the longest read.
  const std::size_t block = 1 + data[0] % 64;
  const std::size_t piece = 1 + data[1] % 128;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  PieceSource in(text, piece);
  StringSink out;
  const bool converted = RewriteStream(in, out, text.size(), block);
  FUZZ_CHECK(converted == (text.find('\0') == std::string::npos));
  if (converted) FUZZ_CHECK(out.text == ConvertedText(text));

  // The same bytes, read as choices of realistic lines: the script they make
  // converts to what converts to itself, streamed or not.
  const std::string once = ConvertedText(RealisticScript(text));
  FUZZ_CHECK(ConvertedText(once) == once);
  PieceSource again(once, piece);
  StringSink twice;
  FUZZ_CHECK(RewriteStream(again, twice, once.size(), block) && twice.text == once);
  return 0;
}
