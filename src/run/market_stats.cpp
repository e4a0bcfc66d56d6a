/*
 * Reduces the markets of one tick to summary figures and picks out the largest ones. MarketRowsOf
 * copies a world's markets into plain rows, which Summarize and LargestMarkets can then read
 * without the world.
 */
#include "market_stats.h"

#include <algorithm>

#include "world.h"

TTickSummary Summarize(std::span<const TMarketRow> markets) {
  TTickSummary summary;
  long long largest = 0;
  for (const TMarketRow& market : markets) {
    summary.TotalCells += market.Cells;
    largest = std::max<long long>(largest, market.Cells);
    if (market.Cells > 0) ++summary.ActiveMarkets;
  }
  // Returns before the divisions by the total, leaving shares and mean price at 0.
  if (summary.TotalCells == 0) return summary;
  const auto total = static_cast<double>(summary.TotalCells);
  summary.LargestShare = static_cast<double>(largest) / total;
  double weighted = 0;
  for (const TMarketRow& market : markets) {
    // Markets of 3 and 1 cells have shares 0.75 and 0.25, so Hhi is 0.5625 + 0.0625 = 0.625.
    const double share = market.Cells / total;
    summary.Hhi += share * share;
    // A market without cells adds nothing, whatever its price.
    if (market.Cells > 0) weighted += market.Cells * market.Price;
  }
  summary.MeanPrice = weighted / total;
  return summary;
}

void MarketRowsOf(const TWorld& world, std::vector<TMarketRow>& rows) {
  rows.clear();
  for (const auto& market : world.Markets())
    rows.push_back({market->PositionX, market->PositionY, market->Customers - 1, market->Price});
}

std::vector<int> LargestMarkets(std::span<const TMarketRow> markets, std::size_t count) {
  std::vector<int> order;
  for (std::size_t k = 0; k < markets.size(); ++k)
    if (markets[k].Cells > 0) order.push_back(static_cast<int>(k));
  const auto larger = [&](int a, int b) {
    const int ca = markets[static_cast<std::size_t>(a)].Cells;
    const int cb = markets[static_cast<std::size_t>(b)].Cells;
    // partial_sort does not keep the order of equals, so the index decides ties and the result is
    // repeatable.
    return ca != cb ? ca > cb : a < b;
  };
  const std::size_t kept = std::min(count, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                    larger);
  order.resize(kept);
  return order;
}
