#include "conversion/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ibconv {
namespace {

// Random text of mostly ordinary bytes with CR and LF among them, in runs that
// put line ends on every side of the 16- and 64-byte blocks the scans use.
std::string RandomText(std::mt19937& random, std::size_t size) {
  const char alphabet[] = {'a', 'b', 'c', 'd', 'e', ' ', '\r', '\n', '\xE0', '\0'};
  std::string text(size, 'x');
  const unsigned spread = random() % 3;  // how often line ends come
  for (char& c : text) c = random() % (1u << (spread * 2)) == 0 ? alphabet[6 + random() % 2] : alphabet[random() % 10];
  return text;
}

// The plain rule: a line ends at each LF and at each CR not followed by an LF.
bool EndsLinePlainly(const std::string& text, std::size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

TEST(FindLineEndTest, FindsTheFirstCrOrLfFromEveryStart) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const std::string text = RandomText(random, random() % 150);
    const char* end = text.data() + text.size();
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const std::size_t expected = std::min(text.find_first_of("\r\n", from), text.size());
      ASSERT_EQ(FindLineEnd(text.data() + from, end) - text.data(), static_cast<std::ptrdiff_t>(expected))
          << testing::PrintToString(text) << " from " << from;
    }
  }
}

TEST(CountLineEndsTest, AgreesWithThePlainRuleOnEveryRange) {
  // CountCrLf too, against a plain count of CR LF pairs.
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    const std::string text = RandomText(random, random() % 300);
    const char* base = text.data();
    for (std::size_t p = 0; p <= text.size(); p += 1 + random() % 5) {
      std::size_t expected = 0;
      std::size_t expected_crlf = 0;
      for (std::size_t q = p; q <= text.size(); ++q) {
        ASSERT_EQ(CountLineEnds(base + p, base + q, base + text.size()), expected)
            << testing::PrintToString(text) << " in [" << p << ", " << q << ")";
        ASSERT_EQ(CountCrLf(base + p, base + q), expected_crlf)
            << testing::PrintToString(text) << " in [" << p << ", " << q << ")";
        if (q < text.size()) expected += EndsLinePlainly(text, q);
        if (q > p && q < text.size()) expected_crlf += text[q - 1] == '\r' && text[q] == '\n';
      }
    }
  }
}

TEST(LineEndMaskTest, LooksAtTheByteAfterTheBlockForACrAtItsEnd) {
  std::string text(kLineEndMaskWidth + 1, 'a');
  text[kLineEndMaskWidth - 1] = '\r';
  text[kLineEndMaskWidth] = '\n';  // a CR LF across the edge ends its line at the LF
  EXPECT_EQ(LineEndMask(text.data()), 0u);
  text[kLineEndMaskWidth] = 'a';   // a lone CR ends its line
  EXPECT_EQ(LineEndMask(text.data()), std::uint64_t{1} << (kLineEndMaskWidth - 1));
}

TEST(CountBitsTest, CountsEveryBit) {
  const std::uint64_t cases[] = {0, 1, 0x8000000000000000u, 0xFFFF, ~std::uint64_t{0}, 0x5555555555555555u};
  for (std::uint64_t mask : cases) {
    int expected = 0;
    for (int bit = 0; bit < 64; ++bit) expected += (mask >> bit) & 1;
    EXPECT_EQ(CountBits(mask), expected) << mask;
  }
}

}  // namespace
}  // namespace ibconv
