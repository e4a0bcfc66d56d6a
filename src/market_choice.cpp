#include "market_choice.h"

#include <algorithm>

#include "cell.h"

void TMarketChoice::Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets) {
  Cells.assign(cells.begin(), cells.end());
  Markets.assign(markets.begin(), markets.end());
}

void TMarketChoice::Choose(double travelRate, std::span<const double> prices, std::span<int> choice,
                           std::span<int> customers) const {
  std::fill(customers.begin(), customers.end(), 1);
  if (Markets.empty()) return;
  for (std::size_t c = 0; c < Cells.size(); ++c) {
    const TPoint cell = Cells[c];
    double best = kNoMarketCost;
    int chosen = choice[c];
    for (std::size_t k = 0; k < Markets.size(); ++k) {
      const double distance = RoundedDistance(Markets[k].X - cell.X, Markets[k].Y - cell.Y);
      const double travel = distance * travelRate;
      const double cost = prices[k] + travel;
      if (cost < best) {
        best = cost;
        chosen = static_cast<int>(k);
      }
    }
    choice[c] = chosen;
    ++customers[static_cast<std::size_t>(chosen)];
  }
}
