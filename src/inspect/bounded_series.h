#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// One point of a bounded series: the ticks it covers and the least and
/// greatest value among them.
struct TSeriesPoint {
  std::uint32_t First = 0;
  std::uint32_t Last = 0;
  double Min = 0.0;
  double Max = 0.0;
};

/// Values of one or more columns, added tick by tick, in bounded memory: at
/// most Capacity() points per column however long the run. A point covers a
/// stretch of ticks with the least and greatest value in it. When the points
/// are used up, neighbours merge pairwise into their min and max and every
/// point covers twice as many ticks from then on, so a spike stays visible
/// however old it is.
class TBoundedSeries {
 public:
  /// `capacity` is rounded up to an even number of at least 2.
  explicit TBoundedSeries(std::size_t columns = 1, std::size_t capacity = 4096);

  /// Adds one tick's values, one per column, in the order of the columns.
  /// Ticks come in ascending order.
  void Add(std::uint32_t tick, std::span<const double> values);
  void Add(std::uint32_t tick, double value) { Add(tick, std::span<const double>(&value, 1)); }
  /// Forgets every value; columns and capacity stay.
  void Clear();

  std::size_t Columns() const { return ColumnCount; }
  std::size_t Capacity() const { return PointCapacity; }
  /// Points per column so far.
  std::size_t Size() const { return First.size(); }
  bool Empty() const { return First.empty(); }
  /// How many added ticks a full point covers at present.
  std::uint32_t TicksPerPoint() const { return Span; }
  /// Point `point` (0 = oldest) of `column`.
  TSeriesPoint At(std::size_t point, std::size_t column = 0) const;

 private:
  /// Merges neighbouring points pairwise; afterwards every point is full.
  void Halve();

  std::size_t ColumnCount;
  std::size_t PointCapacity;
  std::uint32_t Span = 1;    ///< added ticks per full point
  std::uint32_t InLast = 0;  ///< added ticks in the newest point
  std::vector<std::uint32_t> First;
  std::vector<std::uint32_t> Last;
  std::vector<double> Lo;  ///< point by point, each with one value per column
  std::vector<double> Hi;
};
