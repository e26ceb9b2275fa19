#include "conversion/whole_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "conversion/byte_scan.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

using Lines = std::vector<std::string>;

// What CountLines made of a text: its lines, or where a NUL stopped it.
struct LineCount {
  std::size_t lines = 0;
  std::size_t nul_offset = std::string_view::npos;
};

// CountLines over `text`, read into blocks of `block` bytes, `piece` bytes at
// most a read.
LineCount Counted(const std::string& text, std::size_t block, std::size_t piece) {
  PieceSource in(text, piece);
  LineCount count;
  try {
    count.lines = CountLines(in, text.size(), block);
  } catch (const ScriptError& error) {
    count.nul_offset = NulOffsetOf(error);
  }
  return count;
}

// `lines`, each followed by CR LF: what the conversion writes for them.
std::string WithCrLf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(LineSplitTest, EachLineEndEndsExactlyOneLine) {
  // Counted and converted (no key, so only the line ends change), with the
  // text cut anywhere: inside a line, between a CR and its LF, after a CR.
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb\r\nc\n", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},    // LF CR: two line ends
      {"a\r\rb", {"a", "", "b"}},    // CR CR
      {"a\r\r\nb", {"a", "", "b"}},  // CR CR LF
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\r", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\n\r\n\r\n", {"", "", ""}},
      {"a\r\n\n", {"a", ""}},
      {"\n\n\r\r\n\r", {"", "", "", "", ""}},
      {"one line without an end", {"one line without an end"}},
      {"\xEF\xBB\xBFselect\n", {"\xEF\xBB\xBFselect"}},  // a byte-order mark stays
      {"\xC8\xCC\xDF\r\n\xE8\xEC\xFF", {"\xC8\xCC\xDF", "\xE8\xEC\xFF"}},  // Windows-1251
      {"\xEF\xBB\xBF\xC0\xFF\x80 \t\x7F\n", {"\xEF\xBB\xBF\xC0\xFF\x80 \t\x7F"}},
      {std::string(300, 'x') + "\r" + std::string(70, 'y'), {std::string(300, 'x'), std::string(70, 'y')}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(reference::SplitLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
    for (std::size_t block : kCuttingBlockSizes) {
      for (std::size_t piece : kPieceSizes) {
        const std::string where = "block " + std::to_string(block) + ", reads of " + std::to_string(piece) +
                                  ", text " + testing::PrintToString(c.bytes);
        const LineCount count = Counted(c.bytes, block, piece);
        EXPECT_EQ(count.lines, c.lines.size()) << where;
        EXPECT_EQ(count.nul_offset, std::string_view::npos) << where;
        const StreamRun run = Streamed(c.bytes, block, piece);
        EXPECT_EQ(run.text, WithCrLf(c.lines)) << where;
        EXPECT_EQ(run.nul_offset, std::string_view::npos) << where;
      }
    }
  }
}

TEST(LineSplitTest, MatchesThePlainRuleOnRandomText) {
  std::mt19937 random(12345);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', ' ', '\xE0'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = alphabet[random() % sizeof(alphabet)];
    const Lines expected = reference::SplitLines(text);
    const std::size_t block = 1 + random() % 70;
    const std::size_t piece = 1 + random() % 90;
    const std::string where = "block " + std::to_string(block) + ", reads of " + std::to_string(piece) +
                              ", text " + testing::PrintToString(text);
    ASSERT_EQ(Counted(text, block, piece).lines, expected.size()) << where;
    ASSERT_EQ(Streamed(text, block, piece).text, WithCrLf(expected)) << where;
  }
}

TEST(LineSplitTest, ALineLongerThanTheBlockIsGatheredWhole) {
  // Lines of several block lengths, and a CR LF split by the block's edge.
  const std::string long_line(3 * 4096 + 7, 'q');
  const std::string text = long_line + "\r\n" + "short\r" + long_line + long_line + "\n" + long_line;
  const Lines expected = {long_line, "short", long_line + long_line, long_line};
  for (std::size_t block : {std::size_t{4096}, std::size_t{4097}, std::size_t{100}}) {
    EXPECT_EQ(Counted(text, block, 5000).lines, expected.size()) << block;
    EXPECT_EQ(Streamed(text, block, 5000).text, WithCrLf(expected)) << block;
  }
}

TEST(LineSplitTest, AKeptLineOutlivesItsRunAndALongOneStaysWhereItWasRead) {
  // Every line kept as it is handed on: once the whole script is read, each
  // still reads as it did, the reading having gone on elsewhere; one longer
  // than the block is the very bytes handed on, not a copy, a shorter one a
  // copy, which holds no room.
  const std::string long_line(3 * 4096 + 7, 'q');
  const std::string text = "a\n" + long_line + "\r" + long_line + "b\r\n" + "c\n" + long_line + long_line;
  for (std::size_t block : {std::size_t{100}, std::size_t{4096}}) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{5000}, text.size()}) {
      const std::string where = "block " + std::to_string(block) + ", reads of " + std::to_string(piece);
      PieceSource in(text, piece);
      std::vector<KeptText> kept;
      std::vector<bool> where_read;  // each kept line's text is where it was handed on
      WholeLinesReader lines(in, text.size(), block);
      while (lines.Next()) {
        for (const char* p = lines.begin(); p < lines.stop();) {
          const char* const next = SkipLineEnd(FindLineEnd(p, lines.stop()), lines.stop());
          kept.push_back(lines.keeper().Keep(std::string_view(p, static_cast<std::size_t>(next - p))));
          where_read.push_back(kept.back().text.data() == p);
          p = next;
        }
      }
      std::string joined;
      for (std::size_t i = 0; i < kept.size(); ++i) {
        joined += kept[i].text;
        EXPECT_EQ(where_read[i], kept[i].text.size() > block) << where << ", line " << i;
      }
      EXPECT_EQ(joined, text) << where;
    }
  }
}

TEST(LineSplitTest, StopsAtTheFirstNulByteWithItsOffset) {
  // Scans go many bytes at a time, so a NUL is also put at the edges of such
  // a step, past the last whole one, and past the first block of a file.
  const std::string long_text = Repeated("create table t (a integer);\r\n", 40);
  auto with_nul_at = [](std::string text, std::size_t offset) { return text.replace(offset, 1, 1, '\0'); };
  const std::string large_text = Repeated("insert into t values (1);\n", kStreamBlockSize / 26 + 100);
  struct Case {
    std::string bytes;
    std::size_t offset;
  };
  const Case cases[] = {
      {std::string("\0", 1), 0},
      {std::string("\0x", 2), 0},
      {std::string("ab\0cd\nef", 8), 2},
      {std::string("s\0e\0l\0", 6), 1},  // UTF-16: the first NUL counts
      {std::string("foreign key F (A)\n\0restrict\n", 28), 18},
      {std::string(300, 'x') + std::string("\0", 1) + std::string(300, 'y') + "\n", 300},
      {with_nul_at(long_text, 64), 64},
      {with_nul_at(long_text, 127), 127},
      {with_nul_at(with_nul_at(long_text, 700), 300), 300},
      {with_nul_at(long_text, long_text.size() - 1), long_text.size() - 1},
      {with_nul_at(large_text, 5), 5},
      {with_nul_at(large_text, large_text.size() - 2), large_text.size() - 2},
  };
  for (const Case& c : cases) {
    for (std::size_t block : kCuttingBlockSizes) {
      for (std::size_t piece : kPieceSizes) {
        // A byte at a time through a megabyte says nothing the rest do not.
        if (c.bytes.size() > kStreamBlockSize && (block < 64 || piece < 1000)) continue;
        const std::string where = "NUL at " + std::to_string(c.offset) + ", block " + std::to_string(block) +
                                  ", reads of " + std::to_string(piece);
        EXPECT_EQ(Counted(c.bytes, block, piece).nul_offset, c.offset) << where;
        EXPECT_EQ(Streamed(c.bytes, block, piece).nul_offset, c.offset) << where;
      }
    }
  }
}

}  // namespace
}  // namespace ibconv
