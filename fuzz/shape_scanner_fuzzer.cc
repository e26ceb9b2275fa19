// Reads arbitrary text for lines that need a look, its lines handed over in
// runs of a fuzzed size and masked in pieces of a fuzzed size, each in memory of its own size (a read past what the
// scanner may read stops the fuzzer under AddressSanitizer): the findings are
// the same however the runs are cut, and every one names a line of the
// script; and the real pass over the lines writes the same bytes with the
// scanner beside the output as without it, and finds the same. A script of
// tricky SQL lines picked by the first bytes must pass the same checks.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_walk.h"
#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"
#include "fuzz/fuzz_support.h"
#include "tests/lines_by_hand.h"
#include "tests/shape_lines.h"
#include "tests/test_support.h"

namespace {

using namespace ibconv;

std::vector<Finding> Findings(std::string_view text, std::size_t run_lines, std::size_t extra,
                              std::size_t* count = nullptr, std::size_t piece = 100) {
  ShapeScanner scanner;
  WalkLinesByHand(text, scanner, run_lines, extra, piece);
  if (count != nullptr) *count = scanner.findings().count();
  return scanner.findings().shown();
}

void CheckScript(std::string_view text, std::size_t run_lines, std::size_t extra) {
  std::size_t count = 0;
  const std::vector<Finding> whole = Findings(text, SIZE_MAX, 0, &count);
  FUZZ_CHECK(Findings(text, run_lines, extra) == whole);
  // Masked in pieces that cut anything, by every body of the reader.
  for (const SqlReader::Body body : RunnableBodies()) {
    const ReaderBodyInUse in_use(body);
    FUZZ_CHECK(Findings(text, run_lines, extra, nullptr, 1 + extra % 67) == whole);
  }
  const std::size_t block = 1 + extra % 70;
  PieceSource alone_in(text, block);
  StringSink alone_out;
  ConvertedOutput alone(alone_out, text.size());
  WalkLines(alone_in, text.size(), {&alone}, block);
  PieceSource in(text, block);
  StringSink out;
  ConvertedOutput output(out, text.size());
  ShapeScanner scanner;
  WalkLines(in, text.size(), {&output, &scanner}, block);
  FUZZ_CHECK(out.text == alone_out.text);
  FUZZ_CHECK(scanner.findings().shown() == whole && scanner.findings().count() == count);
  const std::size_t lines = reference::SplitLines(text).size();
  FUZZ_CHECK(whole.size() == std::min(count, FindingList::kShown));
  FUZZ_CHECK(count <= lines);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    FUZZ_CHECK(whole[i].line >= 1 && whole[i].line <= lines);
    if (i > 0) FUZZ_CHECK(whole[i].line > whole[i - 1].line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the run size, the second how far past a run it may be read.
  const std::size_t run_lines = 1 + data[0] % 4;
  const std::size_t extra = data[1] % 80;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (text.find('\0') == std::string_view::npos) CheckScript(text, run_lines, extra);
  CheckScript(ShapeScript(text.substr(0, 200)), run_lines, extra);
  return 0;
}
