/*
 * Checks how an area is divided into cells, how a cell measures its distance to markets, and how
 * it is drawn. The grid tests go from the bare count to the cells a world builds in Setup, where
 * rows run along Y and columns along X. The distance tests go from single points to a whole market
 * list, and the drawing test compares a full bitmap pixel by pixel.
 */
#include "cell.h"

#include <gtest/gtest.h>

#include "bitmap.h"
#include "world.h"

namespace {

// 404 / 8 = 50.5 goes to the even 50, and 404 / 808 = 0.5 goes to 0, so a grid can have no cells
// at all; at 807 the quotient is just above a half and one cell remains.
TEST(Grid, DimensionsRoundTheAreaOverTheCellSizeTiesToEven) {
  const struct {
    int Extent, CellSize, Count;
  } cases[] = {{404, 6, 67},  {404, 8, 50},  {404, 5, 81},  {404, 7, 58},    {404, 2, 202},
               {404, 1, 404}, {404, 807, 1}, {404, 808, 0}, {404, 65535, 0}, {10, 4, 2}};
  for (const auto& c : cases) EXPECT_EQ(GridCount(c.Extent, c.CellSize), c.Count) << c.CellSize;
}

// Cell layout after a setup: centres, sizes, indices for a few cell sizes.
TEST(Grid, CellsSitAtHalfPlusPitchTimesIndex) {
  // Half is CellSize / 2 with ties to even (5 gives 2, 7 gives 4), and Size is one more than Half.
  const struct {
    std::uint16_t CellSize;
    int Count, Half, Size;
  } cases[] = {{6, 67, 3, 4}, {5, 81, 2, 3}, {7, 58, 4, 5}, {2, 202, 1, 2}, {8, 50, 4, 5}};
  for (const auto& c : cases) {
    TWorldDef def = DefaultWorldDef();
    def.CellSize = c.CellSize;
    TWorld world;
    world.Setup(def);
    ASSERT_EQ(world.RowCount(), c.Count);
    ASSERT_EQ(world.ColCount(), c.Count);
    ASSERT_EQ(world.Cells().size(), static_cast<std::size_t>(c.Count));
    const int pitch = c.CellSize;
    for (int i : {0, 1, c.Count - 1}) {
      // The middle column differs from the middle row, so swapped coordinates would show at row 1,
      // column 2.
      for (int j : {0, 2, c.Count - 1}) {
        const TCell& cell = world.Cells()[i][j];
        EXPECT_EQ(cell.PositionX, c.Half + pitch * j);
        EXPECT_EQ(cell.PositionY, c.Half + pitch * i);
        EXPECT_EQ(cell.ReihPosY, i);
        EXPECT_EQ(cell.SpaltPosX, j);
        EXPECT_EQ(cell.Size, c.Size);
        EXPECT_EQ(cell.MarketIndex, 0);
        EXPECT_EQ(cell.FillColor, 0);
      }
    }
  }
}

TEST(Distance, IsTheRoundedEuclideanLength) {
  TCell cell;
  cell.PositionX = 3;
  cell.PositionY = 3;
  EXPECT_EQ(cell.DistanceTo(0, 12), 9);  // sqrt(90) = 9.49
  EXPECT_EQ(cell.DistanceTo(3, 3), 0);
  EXPECT_EQ(cell.DistanceTo(6, 7), 5);
  EXPECT_EQ(cell.DistanceTo(403, 403), 566);  // sqrt(320000) = 565.69
  EXPECT_EQ(RoundedDistance(1, 1), 1);        // 1.414
  EXPECT_EQ(RoundedDistance(1, 2), 2);        // 2.236
  EXPECT_EQ(RoundedDistance(-4000, 3000), 5000);
}

TEST(Distance, NextMarktFillsOneEntryPerMarketInListOrder) {
  TWorld world;
  world.Setup(DefaultWorldDef());
  // A copy, so the distances filled in below leave the world's own cell alone.
  TCell cell = world.Cells()[0][0];
  cell.Distances.resize(static_cast<std::size_t>(world.Markets().Count()));
  cell.NextMarkt(world.Markets());
  ASSERT_EQ(cell.Distances.size(), 10u);
  EXPECT_EQ(cell.Distances[0], 9.0);  // market 0 of the first setup sits at (0, 12)
  for (int k = 0; k < 10; ++k) {
    const TAgent& m = world.Markets()[k];
    EXPECT_EQ(cell.Distances[k], cell.DistanceTo(m.PositionX, m.PositionY));
  }
}

TEST(CellDraw, IsASquareOfTwiceSizeInItsColourWithABlackOutline) {
  platform::TBitmap bmp(12, 12);
  TCell cell;
  cell.PositionX = 5;
  cell.PositionY = 6;
  cell.Size = 3;
  cell.FillColor = 0x123456;
  bmp.Canvas().Pen.Width = 7;  // the cell sets its own one-pixel pen
  cell.Draw(bmp.Canvas());
  const auto& s = bmp.Data();
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Size 3 around (5, 6) covers columns 2 to 7 and rows 3 to 8: from the position minus Size
      // to the position plus Size - 1.
      const bool inside = x >= 2 && x <= 7 && y >= 3 && y <= 8;
      const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 8);
      const platform::TColor expected = !inside ? platform::clWhite
                                        : edge  ? platform::clBlack
                                                : 0x123456u;
      EXPECT_EQ(s.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
