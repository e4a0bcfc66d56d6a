/*
 * Flattens a plate's markets into rows and condenses rows into a total, shares and a cell-weighted
 * mean price, taking two passes because each share needs the finished total.
 */
#include "market_stats.h"

#include <algorithm>

#include "facsSteer.h"

TTickSummary Summarize(std::span<const TMarketRow> markets) {
  TTickSummary summary;
  long long largest = 0;
  for (const TMarketRow& market : markets) {
    summary.TotalCells += market.Cells;
    largest = std::max<long long>(largest, market.Cells);
    if (market.Cells > 0) ++summary.ActiveMarkets;
  }
  if (summary.TotalCells == 0) return summary;
  const auto total = static_cast<double>(summary.TotalCells);
  summary.LargestShare = static_cast<double>(largest) / total;
  double weighted = 0;
  for (const TMarketRow& market : markets) {
    // Cells of 3 and 1 give shares 0.75 and 0.25, so Hhi ends at 0.625.
    const double share = market.Cells / total;
    summary.Hhi += share * share;
    // A market without cells adds nothing, whatever its price.
    if (market.Cells > 0) weighted += market.Cells * market.Price;
  }
  summary.MeanPrice = weighted / total;
  return summary;
}

// Customers runs one above the cell count, so 1 becomes 0 cells here.
void MarketRowsOf(const TMovePlate& plate, std::vector<TMarketRow>& rows) {
  rows.clear();
  if (!plate.Markets) return;
  for (const auto& market : *plate.Markets)
    rows.push_back({market->PositionX, market->PositionY, market->Customers - 1, market->Price});
}
