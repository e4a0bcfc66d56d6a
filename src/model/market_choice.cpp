#include "market_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
    TakeCheapest(places, step, c, markets, std::numeric_limits<double>::infinity(), gaveUp);
}

// The searches' bounds rest on cost growing with price and with distance,
// which holds for any finite prices and a finite rate that is not negative.
bool Bounded(const TChoiceStep& step) {
  std::uint64_t notFinite = 0;
  for (const double price : step.Prices) notFinite |= NotFinite(price);
  return std::isfinite(step.Rate) && step.Rate >= 0.0 && notFinite == 0;
}

// The largest of the prices in magnitude (of finite ones).
double LargestPrice(std::span<const double> prices) {
  double largest = 0.0;
  for (const double price : prices) largest = std::max(largest, std::abs(price));
  return largest;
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
  Longest = empty ? 0.0 : Places.Roots.Root(Square(spanX) + Square(spanY));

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
  Paid.resize(choice.size());
  Runner.resize(choice.size());
  Equals.resize(choice.size());
  const TChoiceStep step{travelRate, prices, choice, Paid, Runner, Equals};
  if (Recent.Recall(step, customers)) return;
  TRecentSteps::TProof proof = Recent.Prove(step, Longest, Unproven);
  if (proof.All && proof.SamePrices) {
    Recent.KeepProven(proof, customers, travelRate);
    return;
  }
  // Without a recent step to prove from, the step's prices are read here.
  if (!proof.Bounded) {
    proof.Bounded = Bounded(step);
    if (proof.Bounded) proof.LargestPrice = LargestPrice(step.Prices);
  }
  GaveUp.clear();
  if (!proof.Any) {
    Search(step, proof.Bounded);
  } else if (!Unproven.empty()) {
    Search(step, true, Unproven);
  }
  CountCustomers(choice, customers);
  Recent.Remember(step, customers, GaveUp, proof, Paid, Runner, Equals);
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

void TMarketChoice::Search(const TChoiceStep& step, bool bounded, std::span<const int> cells) {
  if (!bounded) {
    ScanEveryMarket(Places, step, GaveUp);
    return;
  }
  if (Places.Cells.empty()) return;

  // The trees' cheapest price per box of markets also gives the lowest price,
  // which decides where cells can expect cheap markets.
  const double lowestPrice = Trees.PriceBoxes(step.Prices);
  const bool nearby = CheapNearby(step, lowestPrice);
  const bool all = cells.empty();
  const std::size_t pairs = (all ? Places.Cells.size() : cells.size()) * Places.Markets.size();
  if (nearby && Grid.Ready()) {
    Grid.PriceBuckets(step.Prices);
    Split.Run(
        all ? Places.Cells.size() : cells.size(), pairs,
        [&](std::size_t first, std::size_t last, std::vector<int>& gaveUp) {
          if (all) {
            Grid.Search(Places, step, lowestPrice, first, last, gaveUp);
            return;
          }
          for (std::size_t i = first; i < last; ++i)
            Grid.SearchCell(Places, step, lowestPrice, static_cast<std::size_t>(cells[i]), gaveUp);
        },
        GaveUp);
    return;
  }
  std::vector<int> some;
  if (!all) some = Trees.StartBoxesOf(cells, nearby);
  const std::span<const int> starts =
      !all ? std::span<const int>(some)
           : (nearby ? Trees.SmallStartBoxes() : Trees.BigStartBoxes());
  Split.Run(
      starts.size(), pairs,
      [&](std::size_t first, std::size_t last, std::vector<int>& gaveUp) {
        Trees.Search(Places, step, starts.subspan(first, last - first), gaveUp);
      },
      GaveUp);
}
