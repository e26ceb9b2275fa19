#include "app/message_table.h"

#include <gtest/gtest.h>

#include <set>

namespace ibconv {
namespace {

TEST(MessageTableTest, FillsEachPlaceInOrderAndTakesValuesAsTheyAre) {
  EXPECT_EQ(TextOf(Text::kNotText, {"/a b.sql", "17"}), "File /a b.sql is not a text script (NUL byte at offset 17)");
  EXPECT_EQ(TextOf(Text::kAttributeNotKept, {"x.sql", "user.tag", "Operation not supported"}),
            "x.sql: extended attribute user.tag not kept (Operation not supported)");
  // A value holding a place of its own is not filled again.
  EXPECT_EQ(TextOf(Text::kCannotOpen, {"%s.sql"}), "Cannot open file %s.sql");
  EXPECT_EQ(TextOf(Text::kOutOfMemory), "Out of memory");
}

TEST(MessageTableTest, EveryMessageIsOneLineOfItsOwn) {
  std::set<std::string> seen;
  for (int i = 0; i <= static_cast<int>(Text::kFindingNearMiss); ++i) {
    const std::string text = TextOf(static_cast<Text>(i), {"A", "B", "C"});
    EXPECT_FALSE(text.empty()) << i;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    EXPECT_TRUE(seen.insert(text).second) << "said twice: " << text;
  }
}

}  // namespace
}  // namespace ibconv
