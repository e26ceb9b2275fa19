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

}  // namespace
}  // namespace ibconv
