#include "conversion/text_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ibconv {
namespace {

TEST(TextArenaTest, StoredTextsStayIntactAcrossManyChunks) {
  TextArena arena;
  // Filled twice, with a Clear between: the second time starts from scratch.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> texts;
    std::vector<std::string_view> stored;
    for (int i = 0; i < 20000; ++i) {
      // Some texts longer than a chunk, and some empty.
      const std::size_t size = i % 997 == 0 ? (kLargePageSize + 5) : static_cast<std::size_t>(i % 300);
      texts.push_back(std::string(size, static_cast<char>('a' + (i + round) % 26)) + std::to_string(i));
      stored.push_back(arena.Store(texts.back()));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(stored[i], texts[i]) << i;
    arena.Clear();
  }
}

TEST(TextArenaTest, TheLastTextStoredMakesRoomForItsNewVersion) {
  TextArena arena;
  const std::string_view kept = arena.Store("kept");
  std::string_view line = arena.Store("first version of a line");
  const char* room = line.data();
  // Each version made from the last one, longer, shorter, or shifted inside it.
  line = arena.Store(std::string(line) + " grown", line);
  EXPECT_EQ(line, "first version of a line grown");
  line = arena.Store(line.substr(6), line);
  EXPECT_EQ(line, "version of a line grown");
  line = arena.Store(line.substr(0, 7), line);
  EXPECT_EQ(line, "version");
  EXPECT_EQ(line.data(), room);
  EXPECT_EQ(kept, "kept");
}

TEST(TextArenaTest, AnEarlierTextIsNotOverwritten) {
  TextArena arena;
  const std::string_view earlier = arena.Store("earlier");
  const std::string_view later = arena.Store("later");
  const std::string_view replacement = arena.Store("replacement of earlier", earlier);
  EXPECT_EQ(earlier, "earlier");
  EXPECT_EQ(later, "later");
  EXPECT_EQ(replacement, "replacement of earlier");
}

}  // namespace
}  // namespace ibconv
