#include "conversion/sql_masks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ibconv {
namespace {

// The vector masks (16 and, where the processor has it, 32 bytes a step) and
// the byte-by-byte ones agree on text made of the bytes that matter (both
// cases of the letters, quotes, comment marks, line ends) and of any byte,
// at every terminator.
TEST(SqlMasksTest, VectorMasksAgreeWithByteByByte) {
  std::mt19937 random(20);
  const std::string alphabet = "rReEsSiImMtT'\"-/*;^! \n\rabc\xF0\xD2";
  for (int round = 0; round < 20000; ++round) {
    std::string text(kSqlMasksReach, ' ');
    for (char& c : text) {
      c = round % 4 == 0 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
    }
    const char terminator = "';^!r"[round % 5];
    const SqlMasks vector = SqlMasksAt(text.data(), terminator);
    const SqlMasks by_byte = SqlMasksByByte(text.data(), terminator);
    ASSERT_EQ(vector.quotes, by_byte.quotes) << testing::PrintToString(text);
    ASSERT_EQ(vector.terminators, by_byte.terminators) << testing::PrintToString(text);
    ASSERT_EQ(vector.marks, by_byte.marks) << testing::PrintToString(text);
    if (SqlMasksWideAvailable()) {
      const SqlMasks wide = SqlMasksWide(text.data(), terminator);
      ASSERT_EQ(wide.quotes, by_byte.quotes) << testing::PrintToString(text);
      ASSERT_EQ(wide.terminators, by_byte.terminators) << testing::PrintToString(text);
      ASSERT_EQ(wide.marks, by_byte.marks) << testing::PrintToString(text);
    }
  }
}

TEST(SqlMasksTest, MarksOpenersAndTheRThatMatters) {
  std::string text = "x RESTRICT foreign TeRm Restful rein rx crm \"a\" - /";
  text.resize(kSqlMasksReach, ' ');
  const std::uint64_t marks = SqlMasksAt(text.data(), ';').marks;
  std::uint64_t expected = 0;
  for (const std::size_t at : {text.find("RESTRICT"), text.find("reign"), text.find("Rm"), text.find("Restful"),
                               text.find("rein"), text.find("rm"), text.find('"'), text.rfind('"'), text.find('-'), text.find('/')}) {
    expected |= std::uint64_t{1} << at;
  }
  EXPECT_EQ(marks, expected);
}

TEST(SqlMasksTest, PrefixXorMarksTheInsideOfQuotes) {
  // Quotes at 1 and 4: bytes 1 to 3 are the opening quote and the inside.
  EXPECT_EQ(PrefixXor(0b10010), 0b01110u);
  EXPECT_EQ(PrefixXor(std::uint64_t{1} << 63), std::uint64_t{1} << 63);
  EXPECT_EQ(PrefixXor(1), ~std::uint64_t{0});
}

}  // namespace
}  // namespace ibconv
