/*
 * Keeps the price and cell count of each market in one shared series: market m has its price in
 * column 2m and its cells in 2m + 1, the order in which Record writes them and Price and Cells
 * look them up.
 */
#include "market_history.h"

#include <algorithm>
#include <bit>

#include "world.h"

void TMarketHistory::Reset(int markets) {
  Markets = std::max(markets, 0);
  const std::size_t columns = 2 * static_cast<std::size_t>(std::max(Markets, 1));
  // For 1000 markets, 1048576 / 2000 columns is 524, rounded down to 512 points.
  const std::size_t points = std::clamp<std::size_t>(std::bit_floor(kBudget / columns), 8, 4096);
  Series = TBoundedSeries(columns, points);
  Values.assign(columns, 0.0);
}

void TMarketHistory::Record(const TWorld& world) {
  const int count = world.Markets().Count();
  // Only a changed count is noticed here; a new run with equally many markets needs Reset first.
  if (count != Markets) Reset(count);
  if (count == 0 || world.StepCount() == 0) return;
  std::size_t i = 0;
  for (const auto& market : world.Markets()) {
    Values[i++] = market->Price;
    Values[i++] = market->Customers - 1;
  }
  Series.Add(world.StepCount() - 1, Values);
}

TSeriesPoint TMarketHistory::Price(std::size_t point, int market) const {
  return Series.At(point, 2 * static_cast<std::size_t>(market));
}

TSeriesPoint TMarketHistory::Cells(std::size_t point, int market) const {
  return Series.At(point, 2 * static_cast<std::size_t>(market) + 1);
}
