// Runs the streamed conversion over arbitrary text and compares it with the
// pass done step by step on a plain vector: the same lines and the same
// progress reports. Independently of that, a line that follows no key line
// and either holds no key or is in the IB 5.11 form must come out byte for
// byte.
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/foreign_key_rewrite.h"
#include "tests/test_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size == 0) return 0;
  // The first byte chooses the block size: small ones cut lines anywhere.
  const std::size_t block = data[0] < 128 ? 1 + data[0] % 32 : kStreamBlockSize;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.find('\0') != std::string::npos) return 0;  // refused: line_split_fuzzer checks that

  const StreamRun run = Streamed(text, block, block);
  FUZZ_CHECK(run.nul_offset == std::string::npos);
  const std::vector<std::string> before = reference::SplitLines(text);
  std::vector<std::string> expected = before;
  const std::vector<std::size_t> expected_reports = reference::RewriteForeignKeys(expected);
  const std::vector<std::string> after = reference::SplitLines(run.text);
  FUZZ_CHECK(after == expected);
  FUZZ_CHECK(run.progress == expected_reports);

  FUZZ_CHECK(after.size() == before.size());
  auto holds_key = [](const std::string& line) {
    return reference::FindNoCase(line, ForeignKeyText) != std::string::npos;
  };
  auto in_target_form = [&](const std::string& line) {
    return holds_key(line) && reference::IsInTargetForm(line, reference::FindNoCase(line, ForeignKeyText));
  };
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool follows_key = i > 0 && holds_key(before[i - 1]);
    if ((!holds_key(before[i]) || in_target_form(before[i])) && !follows_key) FUZZ_CHECK(after[i] == before[i]);
  }
  return 0;
}
