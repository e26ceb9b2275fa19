#include "window/drawn_progress.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace ibconv {
namespace {

// The positions among 0..maximum-1 that a bar reports as moves.
std::vector<std::size_t> Moves(std::size_t maximum, std::size_t width, std::size_t start) {
  DrawnProgress drawn(maximum, width, start);
  std::vector<std::size_t> moves;
  for (std::size_t position = 0; position < maximum; ++position) {
    if (drawn.Moves(position)) moves.push_back(position);
  }
  return moves;
}

TEST(DrawnProgressTest, ReportsOnlyPositionsThatChangeTheFill) {
  // 1000 positions on 10 pixels: the fill grows every 100 positions.
  EXPECT_EQ(Moves(1000, 10, 0),
            (std::vector<std::size_t>{100, 200, 300, 400, 500, 600, 700, 800, 900}));
  // More pixels than positions: every position is a move.
  EXPECT_EQ(Moves(4, 100, 0), (std::vector<std::size_t>{1, 2, 3}));
}

TEST(DrawnProgressTest, StartsFromWhereTheBarIsDrawn) {
  // A bar left full by an earlier pass: going back to 0 is a move.
  DrawnProgress drawn(100, 10, 100);
  EXPECT_TRUE(drawn.Moves(0));
  EXPECT_FALSE(drawn.Moves(5));
  EXPECT_TRUE(drawn.Moves(10));
}

TEST(DrawnProgressTest, EmptyRangeAndPositionsPastTheEndNeverMove) {
  DrawnProgress empty(0, 345, 0);
  EXPECT_FALSE(empty.Moves(0));
  EXPECT_FALSE(empty.Moves(7));
  DrawnProgress full(10, 10, 10);
  EXPECT_FALSE(full.Moves(5000));  // shown at the end, where it is already
}

TEST(DrawnProgressTest, HugeScriptsDoNotOverflow) {
  const std::size_t maximum = SIZE_MAX / 2;
  DrawnProgress drawn(maximum, 345, 0);
  EXPECT_FALSE(drawn.Moves(maximum / 346));
  EXPECT_TRUE(drawn.Moves(maximum / 2));
  EXPECT_TRUE(drawn.Moves(maximum - 1));
}

}  // namespace
}  // namespace ibconv
