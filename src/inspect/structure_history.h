#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bounded_series.h"
#include "market_stats.h"

class TWorld;

/// The statistics of the market structure a run keeps over time.
enum class TStructureStat { ActiveMarkets, LargestShare, Hhi, MeanPrice };

/// Every statistic, in the order of the summary's columns.
inline constexpr std::array<TStructureStat, 4> kStructureStats = {
    TStructureStat::ActiveMarkets, TStructureStat::LargestShare, TStructureStat::Hhi,
    TStructureStat::MeanPrice};

/// A statistic's column in the summary rows, and its measure's name in the
/// lessons.
constexpr const char* StatColumn(TStructureStat stat) {
  switch (stat) {
    case TStructureStat::ActiveMarkets:
      return "active_markets";
    case TStructureStat::LargestShare:
      return "largest_share";
    case TStructureStat::Hhi:
      return "hhi";
    case TStructureStat::MeanPrice:
      return "mean_price";
  }
  return "";
}

/// The market structure over the current run, tick by tick, in bounded memory:
/// each tick's Summarize of the markets (the numbers of a --summary row), one
/// column per statistic. Shares and mean price of a grid without cells are
/// NaN, there being nothing to share.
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
