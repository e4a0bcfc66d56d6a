#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bounded_series.h"
#include "market_stats.h"
#include "measures.h"

class TWorld;

/// The statistics of the market structure a run keeps over time: the measures.
using TStructureStat = TMeasure;

/// Every statistic, in the order of the summary's columns.
inline constexpr const std::array<TStructureStat, kMeasureCount>& kStructureStats = kMeasures;

/// A statistic's column in the summary rows, and its measure's name in the
/// lessons.
constexpr const char* StatColumn(TStructureStat stat) { return ShapeOf(stat).Name.data(); }

/// The market structure over the current run, tick by tick, in bounded memory:
/// each tick's Summarize of the markets (the numbers of a --summary row), one
/// column per measure. The measures of the cells are NaN for a grid without
/// cells, there being nothing to share.
class TStructureHistory {
 public:
  /// Points kept per statistic, however long the run.
  static constexpr std::size_t kCapacity = 2048;

  /// Forgets everything recorded: a new run starts.
  void Reset();
  /// Records the run's markets after a tick (the tick counted from 0).
  void Record(const TWorld& world);

  /// The statistics so far, one column per kStructureStats entry.
  const TBoundedSeries& Series() const { return Values; }
  /// One statistic's points, oldest first.
  std::vector<TSeriesPoint> Points(TStructureStat stat) const;
  /// The latest tick's summary (zero before the first tick).
  const TTickSummary& Latest() const { return Last; }
  /// Grows with every tick recorded and every reset.
  std::uint64_t Revision() const { return Revisions; }

 private:
  TBoundedSeries Values{kStructureStats.size(), kCapacity};
  TTickSummary Last;
  std::vector<TMarketRow> Rows;  ///< scratch, kept to spare an allocation per tick
  std::uint64_t Revisions = 0;
};
