#include "market_choice.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Buckets of markets, and the reach of a "nearby" cheap market, are about
// this many markets' worth of area.
constexpr double kBucketMarkets = 4.0;

// The cost rule over every market for every cell: for a rate or prices the
// searches' bounds cannot vouch for.
void ScanEveryMarket(const TChoicePlaces& places, const TChoiceStep& step,
                     std::vector<int>& gaveUp) {
  std::vector<int> markets(places.Markets.size());
  std::iota(markets.begin(), markets.end(), 0);
  for (std::size_t c = 0; c < places.Cells.size(); ++c)
    step.Take(c, Cheapest(places, step, c, markets), gaveUp);
}

}  // namespace

void TMarketChoice::Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets) {
  Places.Cells.assign(cells.begin(), cells.end());
  Places.Markets.assign(markets.begin(), markets.end());
  Recent.Forget();

  // Every distance of this run is between a cell and a market inside the box
  // around both.
  const TBox c = BoundingBox(Places.Cells);
  const TBox m = BoundingBox(Places.Markets);
  const std::int64_t spanX = std::int64_t{std::max(c.X1, m.X1)} - std::min(c.X0, m.X0);
  const std::int64_t spanY = std::int64_t{std::max(c.Y1, m.Y1)} - std::min(c.Y0, m.Y0);
  const bool empty = cells.empty() || markets.empty();
  Places.Roots.Prepare(empty ? -1 : Square(spanX) + Square(spanY));

  const double density = empty ? 0.0
                               : static_cast<double>(markets.size()) /
                                     (static_cast<double>(m.X1 - m.X0 + 1) * (m.Y1 - m.Y0 + 1));
  if (!empty) Spacing = std::sqrt(kBucketMarkets / density);
  Trees.Prepare(Places, density);
  Grid.Prepare(Places, Spacing);
}

void TMarketChoice::Choose(double travelRate, std::span<const double> prices, std::span<int> choice,
                           std::span<int> customers) {
  if (Places.Markets.empty()) {
    std::fill(customers.begin(), customers.end(), 1);
    return;
  }
  const TChoiceStep step{travelRate, prices, choice};
  if (Recent.Recall(step, customers)) return;
  GaveUp.clear();
  Search(step);
  CountCustomers(choice, customers);
  Recent.Remember(step, customers, GaveUp);
}

// Whether a cell can expect a market near the cheapest price within a couple
// of market spacings' worth of travel: whether a good share of the markets (a
// quarter) asks about that price. Then buckets, or small boxes of cells, find
// each cell's market close by; otherwise the cheap markets are few and far,
// and big boxes of cells share the long way to them.
bool TMarketChoice::CheapNearby(const TChoiceStep& step, double lowestPrice) const {
  const double near = Cost(lowestPrice, 2.0 * Spacing, step.Rate);
  const auto cheap =
      std::count_if(step.Prices.begin(), step.Prices.end(), [&](double p) { return p <= near; });
  return static_cast<std::size_t>(cheap) * 4 >= step.Prices.size();
}

void TMarketChoice::Search(const TChoiceStep& step) {
  // The searches' bounds rest on cost growing with price and with distance,
  // which holds for any finite prices and a finite rate that is not negative.
  const bool ordered = std::isfinite(step.Rate) && step.Rate >= 0.0 &&
                       std::all_of(step.Prices.begin(), step.Prices.end(),
                                   [](double p) { return std::isfinite(p); });
  if (!ordered) {
    ScanEveryMarket(Places, step, GaveUp);
    return;
  }
  if (Places.Cells.empty()) return;

  // The trees' cheapest price per box of markets also gives the lowest price,
  // which decides where cells can expect cheap markets.
  const double lowestPrice = Trees.PriceBoxes(step.Prices);
  const bool nearby = CheapNearby(step, lowestPrice);
  const std::size_t pairs = Places.Cells.size() * Places.Markets.size();
  if (nearby && Grid.Ready()) {
    Grid.PriceBuckets(step.Prices);
    Split.Run(
        Places.Cells.size(), pairs,
        [&](std::size_t first, std::size_t last, std::vector<int>& gaveUp) {
          Grid.Search(Places, step, lowestPrice, first, last, gaveUp);
        },
        GaveUp);
    return;
  }
  const std::span<const int> starts = nearby ? Trees.SmallStartBoxes() : Trees.BigStartBoxes();
  Split.Run(
      starts.size(), pairs,
      [&](std::size_t first, std::size_t last, std::vector<int>& gaveUp) {
        Trees.Search(Places, step, starts.subspan(first, last - first), gaveUp);
      },
      GaveUp);
}
