// Runs --sql over arbitrary text: it writes the same at every block size and
// as many lines as the line rule; where it names no line as needing a look,
// comments, strings and quoted names are as they were, and a second run on
// its output changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"
#include "fuzz/fuzz_support.h"
#include "tests/reference_sql_reader.h"
#include "tests/test_support.h"

namespace {

std::string Sql(const std::string& text, std::size_t block, ibconv::FindingList* findings = nullptr) {
  ibconv::PieceSource in(text, block);
  ibconv::StringSink out;
  ibconv::ConvertedOutput output(out, text.size());
  ibconv::ShapeScanner scanner;
  ibconv::WalkLines(in, text.size(), {&output, &scanner}, block, ibconv::LineRule::kSql);
  if (findings != nullptr) *findings = scanner.findings();
  return out.text;
}

// The bytes of comments, strings and names, each run ended by a NUL, their
// line ends counted as one.
std::string NotCode(const std::string& text) {
  const ibconv::reference::SqlReading reading = ibconv::reference::ReadSqlByHand(text);
  constexpr unsigned kNotCode =
      ibconv::reference::kComment | ibconv::reference::kString | ibconv::reference::kQuotedName;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(reading.marks[i] & kNotCode)) continue;
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (!crlf) bytes += text[i] == '\r' ? '\n' : text[i];
    if (i + 1 == text.size() || !(reading.marks[i + 1] & kNotCode)) bytes += '\0';
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  if (size == 0) return 0;
  const std::size_t block = data[0] < 128 ? 1 + data[0] % 32 : kStreamBlockSize;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.find('\0') != std::string::npos) return 0;  // refused: line_split_fuzzer checks that

  FindingList findings;
  const std::string sql = Sql(text, block, &findings);
  FUZZ_CHECK(sql == Sql(text, kStreamBlockSize));
  const std::vector<std::string> lines = reference::SplitLines(sql);
  FUZZ_CHECK(lines.size() == reference::SplitLines(ConvertedText(text)).size());
  // The line end the conversion adds to an unended last line may close a comment or lie in a string.
  const bool ended = text.empty() || text.back() == '\n' || text.back() == '\r';
  if (findings.count() == 0) FUZZ_CHECK(NotCode(sql) == NotCode(ended ? text : text + "\n"));
  // What it names is left as the line rule writes it; the rule's edits
  // there may make a second run read and mend what the first could not.
  if (findings.count() == 0) FUZZ_CHECK(Sql(sql, block) == sql);
  return 0;
}
