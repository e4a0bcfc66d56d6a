#pragma once

#include <cstddef>
#include <vector>

#include "bounded_series.h"

class TWorld;

/// Every market's price and cells over the current run, tick by tick, in
/// bounded memory: all markets share one TBoundedSeries, two columns per
/// market, whose points per column shrink as the markets grow in number so
/// that the whole stays within kBudget values (from 4096 points for a few
/// markets down to 8 for 65535).
class TMarketHistory {
 public:
  /// Most values kept, counting each column of each point once.
  static constexpr std::size_t kBudget = std::size_t{1} << 20;

  /// Forgets what was recorded and sizes the history for `markets` markets.
  void Reset(int markets);
  /// Records the run's markets after a tick (the tick counted from 0, as the
  /// timesteps label shows it). A run with another number of markets starts
  /// the history afresh.
  void Record(const TWorld& world);

  int MarketCount() const { return Markets; }
  /// Points recorded per market.
  std::size_t Size() const { return Series.Size(); }
  /// The market's price, and its cells (customers less one), at a point.
  TSeriesPoint Price(std::size_t point, int market) const;
  TSeriesPoint Cells(std::size_t point, int market) const;
  /// Points a market's series can hold.
  std::size_t Capacity() const { return Series.Capacity(); }

 private:
  int Markets = 0;
  TBoundedSeries Series{2, 2};
  std::vector<double> Values;  ///< one tick's values, price and cells by market
};
