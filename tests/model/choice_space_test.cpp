#include "choice_space.h"

#include <gtest/gtest.h>

#include "cell.h"

namespace {

TEST(Boxes, DistancesToTheNearestAndFarthestPoints) {
  const TBox box{10, 20, 14, 30};
  const struct {
    TPoint Point;
    std::int64_t Near, Far;
  } cases[] = {
      {{12, 25}, 0, 2 * 2 + 5 * 5},                    // inside
      {{10, 20}, 0, 4 * 4 + 10 * 10},                  // a corner
      {{0, 25}, 10 * 10, 14 * 14 + 5 * 5},             // left of it
      {{20, 40}, 6 * 6 + 10 * 10, 10 * 10 + 20 * 20},  // below right
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearSq(box, c.Point), c.Near) << c.Point.X << "," << c.Point.Y;
    EXPECT_EQ(FarSq(box, c.Point), c.Far) << c.Point.X << "," << c.Point.Y;
  }
  EXPECT_EQ(GapSq(box, TBox{16, 0, 20, 17}), 2 * 2 + 3 * 3);
  EXPECT_EQ(GapSq(box, TBox{0, 0, 12, 22}), 0);  // overlapping
  const TPoint points[] = {{5, 9}, {-3, 40}, {7, 2}};
  const TBox around = BoundingBox(points);
  EXPECT_EQ(around.X0, -3);
  EXPECT_EQ(around.Y0, 2);
  EXPECT_EQ(around.X1, 7);
  EXPECT_EQ(around.Y1, 40);
  EXPECT_LT(BoundingBox({}).X1, BoundingBox({}).X0);
}

// Within the table and beyond it, the roots are the cells' own.
TEST(RootTable, GivesTheCellsRoundedRootsInsideAndBeyondTheTable) {
  TRootTable roots;
  roots.Prepare(1000);
  for (std::int64_t sq = 0; sq <= 3000; ++sq) ASSERT_EQ(roots.Root(sq), RoundedRoot(sq)) << sq;
  EXPECT_EQ(roots.Root(std::int64_t{1} << 40), RoundedRoot(std::int64_t{1} << 40));
  roots.Prepare(std::int64_t{1} << 40);  // too long to tabulate: worked out when asked
  EXPECT_EQ(roots.Root(320000), 566);
}

}  // namespace
