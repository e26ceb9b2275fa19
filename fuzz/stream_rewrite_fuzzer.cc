// Converts arbitrary text as it streams by, in blocks and reads of fuzzed
// sizes, and compares the output with loading the whole text, rewriting it
// and saving it: they must be byte for byte the same, and a text holding a
// NUL byte must be refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/stream_rewrite.h"
#include "conversion/test_support.h"
#include "fuzz/fuzz_support.h"

namespace {

// Hands out the text in reads of at most `max_piece` bytes.
class PieceSource : public ibconv::ByteSource {
 public:
  PieceSource(std::string_view text, std::size_t max_piece) : text_(text), max_piece_(max_piece) {}
  std::size_t Read(char* into, std::size_t room) override {
    std::size_t size = room < max_piece_ ? room : max_piece_;
    if (size > text_.size()) size = text_.size();
    std::memcpy(into, text_.data(), size);
    text_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view text_;
  std::size_t max_piece_;
};

}  // namespace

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
  return 0;
}
