/*
 * Checks the markets' colours, prices and drawing against fixed numbers. Colours come from
 * positions along a rainbow, which MakeColorList spreads over a list that TAgent picks from by
 * ColIndex. Prices are checked three ways: directly, through ScalePower, and through a TPriceTable
 * that must agree with MarketPrice to the bit. The last test draws one market and reads back its
 * pixels.
 */
#include "agenten.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap.h"
#include "color.h"

using platform::RGB;

namespace {

// Position i of N is i * 1275 / (N - 1), rounded: for N = 11, i = 1 gives 127.5, so 128. A single
// market has no such step and takes position 0.
TEST(ColorList, SpreadsTheRainbowFromRedToMagenta) {
  const struct {
    int N;
    std::vector<long long> A;  // positions along the rainbow, 0..1275
  } cases[] = {
      {1, {0}},
      {2, {0, 1275}},
      {3, {0, 638, 1275}},
      {10, {0, 142, 283, 425, 567, 708, 850, 992, 1133, 1275}},
      {11, {0, 128, 255, 382, 510, 638, 765, 892, 1020, 1148, 1275}},  // 382, 892: ties to even
  };
  for (const auto& c : cases) {
    colList list{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};  // resized, not appended to
    MakeColorList(c.N, list);
    // The loop below indexes the expected positions by the list's size, so the sizes must agree
    // first.
    ASSERT_EQ(list.size(), c.A.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], RainbowColor(c.A[i])) << i;
    EXPECT_EQ(list.front(), RGB(255, 0, 0));
    if (c.N > 1) {
      EXPECT_EQ(list.back(), RGB(255, 0, 255));
    }
  }
  colList empty{1};
  MakeColorList(0, empty);
  EXPECT_TRUE(empty.empty());
}

// Each band is 255 long and moves one colour part. Position 638 is 128 past the green at 510, so
// blue stands at 128.
TEST(ColorList, RainbowBandsMeetAtTheirEnds) {
  const struct {
    long long A;
    platform::TColor Color;
  } cases[] = {{0, RGB(255, 0, 0)},     {255, RGB(255, 255, 0)}, {256, RGB(254, 255, 0)},
               {510, RGB(0, 255, 0)},   {638, RGB(0, 255, 128)}, {765, RGB(0, 255, 255)},
               {766, RGB(0, 254, 255)}, {1020, RGB(0, 0, 255)},  {1275, RGB(255, 0, 255)}};
  for (const auto& c : cases) EXPECT_EQ(RainbowColor(c.A), c.Color) << c.A;
  EXPECT_EQ(RGB(0, 255, 128), 0x80FF00u);  // red in the lowest byte
}

// For 2 customers at scale 1.3 the price is 100 * 2^-0.3, about 81.23; below scale 1 it rises with
// customers instead. Tolerance 0 asks for the exact double, as where one customer leaves the
// product cost unchanged.
TEST(CalcPrice, FollowsProdCostTimesCustomersToTheOneMinusScale) {
  const struct {
    int Customers, ProdCost;
    double Scale, Price, Tolerance;
  } cases[] = {
      {1, 100, 1.3, 100, 0},         {1, 100, 0.98, 100, 0},        {1, 37, 1.1, 37, 0},
      {101, 100, 1.1, 63.03, 0.005}, {2, 100, 1.3, 81.23, 0.005},   {2, 100, 0.98, 101.40, 0.005},
      {5000, 100, 1.0, 100, 0},      {7, 250, 2.0, 250.0 / 7.0, 0},
  };
  colList colors{0};
  for (const auto& c : cases) {
    TAgent market(colors);
    market.Customers = c.Customers;
    market.CalcPrice(c.ProdCost, c.Scale);
    if (c.Tolerance == 0) {
      EXPECT_EQ(market.Price, c.Price) << c.Customers << " " << c.Scale;
    } else {
      EXPECT_NEAR(market.Price, c.Price, c.Tolerance) << c.Customers << " " << c.Scale;
    }
  }
  // A whole-numbered scale multiplies exactly.
  EXPECT_EQ(ScalePower(3, 3.0), 27.0);
  EXPECT_EQ(ScalePower(2, -2.0), 0.25);
  // The square root of two to the last bit, written in hex so that no decimal rounding comes
  // between.
  EXPECT_EQ(ScalePower(2, 0.5), 0x1.6a09e667f3bcdp+0);
}

// The table must forget its prices whenever the product cost or the scale
// moves, even by the last bit, and still serve counts it does not hold.
TEST(PriceTable, GivesWhatCalcPriceGivesAsCostAndScaleMove) {
  const struct {
    int Customers, ProdCost;
    double Scale;
  } steps[] = {{3, 100, 0.98}, {3, 100, 0.98}, {40000, 100, 0.98},
               {3, 101, 0.98}, {3, 100, 0.98}, {3, 100, std::nextafter(0.98, 1.0)},
               {0, 100, 1.3},  {-4, 100, 1.3}, {1 << 24, 100, 1.3},
               {7, 250, 2.0},  {7, 250, 2.0},  {7, 250, std::numeric_limits<double>::quiet_NaN()},
               {7, 250, 2.0}};
  // One table lives through all the steps, since their order is the test: a repeat may be served
  // from memory, and going to cost 101 and back, or to a scale of NaN and back, must not bring up
  // a stale price.
  TPriceTable table;
  for (const auto& s : steps) {
    table.Use(s.ProdCost, s.Scale);
    const double price = table.Price(s.Customers);
    const double expected = MarketPrice(s.Customers, s.ProdCost, s.Scale);
    // Compared as bits because a NaN price never equals itself, and because 0.0 and -0.0 would
    // pass as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(price), std::bit_cast<std::uint64_t>(expected))
        << s.Customers << " " << s.ProdCost << " " << s.Scale;
  }
}

TEST(MarketDraw, DiscInItsColourInsideARedRingOutlinedInGreen) {
  colList colors{0, RGB(0, 255, 128)};
  TAgent market(colors);
  market.PositionX = 20;
  market.PositionY = 20;
  market.ColIndex = 1;
  // Black before drawing, so the colour found afterwards must come from Draw.
  ASSERT_EQ(market.FillColor, platform::clBlack);
  platform::TBitmap bmp(40, 40);
  market.Draw(bmp.Canvas());
  EXPECT_EQ(market.FillColor, RGB(0, 255, 128));  // drawing gives the market its colour
  const auto& s = bmp.Data();
  // Along the row through the centre, left to right.
  const struct {
    // The ring covers 15 to 24 and the disc 17 to 22, so both reach one pixel less to the right of
    // the centre at 20 than to the left.
    int X;
    platform::TColor Color;
  } row[] = {{14, platform::clWhite}, {15, platform::clGreen}, {16, platform::clRed},
             {17, platform::clGreen}, {18, RGB(0, 255, 128)},  {20, RGB(0, 255, 128)},
             {22, platform::clGreen}, {23, platform::clRed},   {24, platform::clGreen},
             {25, platform::clWhite}};
  for (const auto& p : row) EXPECT_EQ(s.Pixel(p.X, 20), p.Color) << p.X;
  EXPECT_EQ(s.Pixel(15, 15), platform::clWhite);  // corners of the box stay untouched
}

}  // namespace
