/*
 * Feeds known values to a series that holds a growing number of ticks in a fixed number of points,
 * and reads the points back. When the points run out, neighbours are merged, so a point stands for
 * a span of ticks, First to Last, with the lowest and highest value in it. The tests check the
 * sizes and spans after merging, that the extremes outlive it, and that columns are merged
 * separately. Filled makes one-column series; the last test adds three columns itself.
 */
#include "bounded_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

/// Adds ticks 0..count-1 with value(t) in one column.
TBoundedSeries Filled(std::size_t capacity, std::uint32_t count, double (*value)(std::uint32_t)) {
  TBoundedSeries series(1, capacity);
  for (std::uint32_t t = 0; t < count; ++t) series.Add(t, value(t));
  return series;
}

TEST(BoundedSeries, StaysWithinItsCapacityAndCoversEveryTickOnce) {
  // PerPoint is the smallest power of two that lets the ticks fit, and Points is the ticks divided
  // by it, rounded up. With capacity 8, tick 8 finds eight full points, which merge into four of
  // two ticks, and opens a fifth.
  const struct {
    std::size_t Capacity;
    std::uint32_t Ticks;
    std::size_t Points;
    std::uint32_t PerPoint;
  } cases[] = {{8, 0, 0, 1},
               {8, 5, 5, 1},
               {8, 8, 8, 1},
               {8, 9, 5, 2},
               {8, 17, 5, 4},
               {7, 100, 7, 16},
               {4096, 100000, 3125, 32}};
  for (const auto& c : cases) {
    const TBoundedSeries series =
        Filled(c.Capacity, c.Ticks, [](std::uint32_t t) { return 1.0 * t; });
    EXPECT_EQ(series.Size(), c.Points) << c.Capacity << " " << c.Ticks;
    EXPECT_LE(series.Size(), series.Capacity());
    EXPECT_EQ(series.TicksPerPoint(), c.PerPoint) << c.Capacity << " " << c.Ticks;
    // The points tile the ticks: each starts where the one before ended.
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < series.Size(); ++i) {
      const TSeriesPoint p = series.At(i);
      EXPECT_EQ(p.First, next);
      EXPECT_EQ(p.Min, p.First);  // the values rise with the ticks
      EXPECT_EQ(p.Max, p.Last);
      next = p.Last + 1;
    }
    // Catches ticks missing at the end, which the loop alone would not notice.
    EXPECT_EQ(next, c.Ticks);
  }
}

TEST(BoundedSeries, ASpikeOfOneTickSurvivesEveryMerge) {
  const struct {
    std::size_t Capacity;
    std::uint32_t Ticks;
  } cases[] = {{16, 10000}, {2048, 1000000}};  // the plots keep 2048 points
  for (const auto& c : cases) {
    const TBoundedSeries series = Filled(c.Capacity, c.Ticks, [](std::uint32_t t) {
      return t == 1234 ? 99.5 : (t == 4321 ? -7.25 : 1.0);
    });
    EXPECT_LE(series.Size(), c.Capacity);
    double high = 0, low = 0;
    std::uint32_t highAt = 0, lowAt = 0;
    for (std::size_t i = 0; i < series.Size(); ++i) {
      const TSeriesPoint p = series.At(i);
      if (p.Max > high) high = p.Max, highAt = p.First;
      if (p.Min < low) low = p.Min, lowAt = p.First;
      // A point whose span leaves out tick 1234 must not have picked up its 99.5.
      if (p.First > 1234 || p.Last < 1234) {
        EXPECT_LT(p.Max, 2.0);
      }
    }
    EXPECT_EQ(high, 99.5) << c.Ticks;
    EXPECT_EQ(low, -7.25) << c.Ticks;
    // Only an upper bound holds, because a merged point starts at or before the tick of its spike.
    EXPECT_LE(highAt, 1234u);
    EXPECT_LE(lowAt, 4321u);
  }
}

TEST(BoundedSeries, ColumnsMergeApartAndClearStartsAgain) {
  TBoundedSeries series(3, 4);
  for (std::uint32_t t = 0; t < 6; ++t) {
    const double values[] = {1.0 * t, -1.0 * t, t % 2 ? 5.0 : 0.0};
    series.Add(t, values);
  }
  // Ticks 0 to 3 fill the four points; tick 4 merges them into two and opens a third, which tick 5
  // joins.
  ASSERT_EQ(series.Size(), 3u);  // [0,1] [2,3] [4,5]
  const TSeriesPoint a = series.At(1, 0), b = series.At(1, 1), c = series.At(1, 2);
  EXPECT_EQ(a.First, 2u);
  EXPECT_EQ(a.Last, 3u);
  EXPECT_EQ(a.Min, 2.0);
  EXPECT_EQ(a.Max, 3.0);
  EXPECT_EQ(b.Min, -3.0);
  EXPECT_EQ(b.Max, -2.0);
  EXPECT_EQ(c.Min, 0.0);
  EXPECT_EQ(c.Max, 5.0);

  series.Clear();
  EXPECT_TRUE(series.Empty());
  EXPECT_EQ(series.TicksPerPoint(), 1u);
  // A cleared series may start at a tick other than 0.
  series.Add(7, std::vector<double>{4, 5, 6});
  EXPECT_EQ(series.At(0, 2).Max, 6.0);
}

}  // namespace
