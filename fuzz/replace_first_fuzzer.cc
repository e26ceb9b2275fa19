// Case folding and ReplaceFirstNoCase on arbitrary text and patterns: folding
// keeps the length and is byte by byte, searching with a prepared pattern
// finds what a search of the folded texts finds, and the replacement is the
// one the plain definition gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "conversion/case_fold.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  FuzzedDataProvider input(data, size);
  const std::string old_pattern = input.ConsumeRandomLengthString(64);
  const std::string new_pattern = input.ConsumeRandomLengthString(64);
  const std::size_t from_seed = input.ConsumeIntegral<std::uint16_t>();
  const std::string s = input.ConsumeRemainingBytesAsString();
  const std::size_t from = from_seed % (s.size() + 2);  // one past the end too

  const std::string folded = Fold(s);
  FUZZ_CHECK(folded.size() == s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    FUZZ_CHECK(static_cast<unsigned char>(folded[i]) ==
               reference::FoldByte(static_cast<unsigned char>(s[i])));
  }
  FUZZ_CHECK(Fold(folded) == folded);

  const NoCaseNeedle needle(old_pattern);
  FUZZ_CHECK(needle.size() == old_pattern.size());
  FUZZ_CHECK(needle.FindIn(s) == reference::FindNoCase(s, old_pattern));
  FUZZ_CHECK(needle.FindIn(s, from) == reference::FindNoCase(s, old_pattern, from));

  std::string replaced = s;
  const bool found = reference::ReplaceFirstNoCase(replaced, needle, new_pattern);
  FUZZ_CHECK(found == (needle.FindIn(s) != std::string::npos));
  FUZZ_CHECK(replaced == reference::ReplaceFirstNoCase(s, old_pattern, new_pattern));
  if (needle.FindIn(s) == std::string::npos) {
    FUZZ_CHECK(replaced == s);
  } else {
    FUZZ_CHECK(replaced.size() == s.size() - old_pattern.size() + new_pattern.size());
  }
  return 0;
}
