// Runs the foreign-key rewrite over arbitrary lines and compares it with the
// pass done step by step on a plain vector: the same lines and the same
// progress reports. Independently of that, a line that follows no match and
// either does not match or is in the IB 5.11 form must come out byte for byte.
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_lines.h"
#include "conversion/test_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size == 0) return 0;
  // The first byte chooses how the list is made, as a loaded script keeps
  // its lines in one buffer and put or added lines beside it.
  const std::uint8_t how = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  ScriptLines list;
  list.SetText(ByteBuffer(text));
  const std::vector<std::string> loaded = AllLines(list);
  if (how & 1) {
    // Every few lines stored again, unchanged.
    const std::size_t stride = 1 + (how >> 2) % 5;
    for (std::size_t i = 0; i < loaded.size(); i += stride) list.Put(i, loaded[i]);
  }
  if (how & 2) {
    // The loaded lines added once more behind themselves.
    for (const std::string& line : loaded) list.Add(line);
  }
  const std::vector<std::string> before = AllLines(list);

  std::vector<std::size_t> reports;
  RewriteForeignKeys(list, [&](std::size_t index) { reports.push_back(index); });
  const std::vector<std::string> after = AllLines(list);

  std::vector<std::string> expected = before;
  const std::vector<std::size_t> expected_reports = reference::RewriteForeignKeys(expected);
  FUZZ_CHECK(after == expected);
  FUZZ_CHECK(reports == expected_reports);

  FUZZ_CHECK(after.size() == before.size());
  auto matches = [](const std::string& line) {
    return reference::FindNoCase(line, ForeignKeyText) != std::string::npos;
  };
  auto in_target_form = [&](const std::string& line) {
    return matches(line) && reference::IsInTargetForm(line, reference::FindNoCase(line, ForeignKeyText));
  };
  for (std::size_t i = 0; i < before.size(); ++i) {
    const bool follows_match = i > 0 && matches(before[i - 1]);
    if ((!matches(before[i]) || in_target_form(before[i])) && !follows_match) FUZZ_CHECK(after[i] == before[i]);
  }
  return 0;
}
