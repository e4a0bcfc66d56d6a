/*
 * Condenses per-tick values into points that hold a least and greatest value per column. Add
 * widens the newest point until it has taken Span ticks, then opens another; once the points are
 * used up, Halve joins them in pairs and doubles Span. Lo and Hi hold one row of ColumnCount
 * values per point, so they must change size together with First and Last.
 */
#include "bounded_series.h"

#include <algorithm>

// A capacity of 5 becomes 6 and 0 becomes 2: Halve works on pairs, and an odd count would lose its
// last point.
TBoundedSeries::TBoundedSeries(std::size_t columns, std::size_t capacity)
    : ColumnCount(std::max<std::size_t>(columns, 1)),
      PointCapacity(std::max<std::size_t>(capacity + capacity % 2, 2)) {}

void TBoundedSeries::Add(std::uint32_t tick, std::span<const double> values) {
  const std::size_t n = std::min(values.size(), ColumnCount);
  if (!First.empty() && InLast < Span) {
    double* lo = Lo.data() + (First.size() - 1) * ColumnCount;
    double* hi = Hi.data() + (First.size() - 1) * ColumnCount;
    for (std::size_t c = 0; c < n; ++c) {
      lo[c] = std::min(lo[c], values[c]);
      hi[c] = std::max(hi[c], values[c]);
    }
    Last.back() = tick;
    ++InLast;
    return;
  }
  if (First.empty()) {
    // All the room a full series takes, at once: never more.
    First.reserve(PointCapacity);
    Last.reserve(PointCapacity);
    Lo.reserve(PointCapacity * ColumnCount);
    Hi.reserve(PointCapacity * ColumnCount);
  }
  // Reached only when the newest point is full, so the merged points are full too. With capacity
  // 4, tick 4 turns points 0, 1, 2, 3 into 0-1 and 2-3, then opens a point that tick 5 joins.
  if (First.size() == PointCapacity) Halve();
  First.push_back(tick);
  Last.push_back(tick);
  Lo.insert(Lo.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  Lo.resize(First.size() * ColumnCount, 0.0);
  Hi.insert(Hi.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  Hi.resize(First.size() * ColumnCount, 0.0);
  InLast = 1;
}

void TBoundedSeries::Halve() {
  const std::size_t half = First.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    const std::size_t a = 2 * i;
    const std::size_t b = a + 1;
    // Since i never exceeds a, merging in place overwrites no pair still to be read.
    First[i] = First[a];
    Last[i] = Last[b];
    for (std::size_t c = 0; c < ColumnCount; ++c) {
      Lo[i * ColumnCount + c] = std::min(Lo[a * ColumnCount + c], Lo[b * ColumnCount + c]);
      Hi[i * ColumnCount + c] = std::max(Hi[a * ColumnCount + c], Hi[b * ColumnCount + c]);
    }
  }
  First.resize(half);
  Last.resize(half);
  Lo.resize(half * ColumnCount);
  Hi.resize(half * ColumnCount);
  Span *= 2;
  InLast = Span;
}

void TBoundedSeries::Clear() {
  First.clear();
  Last.clear();
  Lo.clear();
  Hi.clear();
  Span = 1;
  InLast = 0;
}

TSeriesPoint TBoundedSeries::At(std::size_t point, std::size_t column) const {
  const std::size_t i = point * ColumnCount + column;
  return {First[point], Last[point], Lo[i], Hi[i]};
}
