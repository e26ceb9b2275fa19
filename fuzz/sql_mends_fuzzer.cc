// Runs --sql over arbitrary text: it writes the same at every block size,
// as many lines as the line rule, and nothing new when run on its own
// output, but in the statements it names as needing a look: those it leaves
// as the line rule writes them, and the rule's edits may make them ones a
// second run mends. Where it names nothing, comments, strings and quoted
// names are as they were.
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
  ibconv::WalkLines(in, text.size(), "fuzz.sql", {&output, &scanner}, block, ibconv::LineRule::kSql);
  if (findings != nullptr) *findings = scanner.findings();
  return out.text;
}

/// For each line of `text`, the first and last statement it holds bytes of.
std::vector<std::pair<std::size_t, std::size_t>> StatementsOfLines(const std::string& text) {
  const ibconv::reference::SqlReading reading = ibconv::reference::ReadSqlByHand(text);
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t statement = 0;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!open) lines.push_back({statement, statement});
    open = true;
    lines.back().second = statement;
    if (reading.marks[i] & ibconv::reference::kStatementEnd) ++statement;
    if (reading.marks[i] & ibconv::reference::kLineEnd) open = false;
  }
  return lines;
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
  const std::vector<std::string> again = reference::SplitLines(Sql(sql, block));
  FUZZ_CHECK(again.size() == lines.size());
  if (findings.count() > FindingList::kShown) return 0;  // not all of them known
  const auto statements = StatementsOfLines(sql);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (again[i] == lines[i]) continue;
    bool named = false;
    for (const Finding& finding : findings.shown()) {
      const auto& of = statements[finding.line - 1];
      named = named || (of.first <= statements[i].second && statements[i].first <= of.second);
    }
    FUZZ_CHECK(named);
  }
  return 0;
}
