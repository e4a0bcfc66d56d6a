#pragma once

#include <cstddef>
#include <ranges>
#include <span>
#include <vector>

#include "choice_cost.h"
#include "choice_space.h"

/// What one choice step is decided on, and what it decides: the travel rate,
/// the markets' prices from the previous step, and each cell's market, which
/// holds the previous step's on the way in (a cell that finds no market below
/// kNoMarketCost keeps it) and the new one on the way out.
struct TChoiceStep {
  double Rate = 0.0;               ///< travel cost per pixel
  std::span<const double> Prices;  ///< per market, in list order
  std::span<int> Choice;           ///< per cell: the market it buys from

  /// The price of market `k`.
  double Price(int k) const { return Prices[static_cast<std::size_t>(k)]; }
  /// What a cell pays at market `k`, `distance` pixels away.
  double CostAt(int k, double distance) const { return Cost(Price(k), distance, Rate); }

  /// Cell `c` takes the market in `best`; when that is none, it keeps its
  /// market and is noted in `gaveUp`.
  void Take(std::size_t c, const TBestMarket& best, std::vector<int>& gaveUp) const {
    if (best.Found()) {
      Choice[c] = best.Market;
    } else {
      gaveUp.push_back(static_cast<int>(c));
    }
  }
};

/// The cheapest of `markets` (indices in list order) for cell `c`, by the
/// cost rule.
template <std::ranges::input_range Markets>
TBestMarket Cheapest(const TChoicePlaces& places, const TChoiceStep& step, std::size_t c,
                     const Markets& markets) {
  TBestMarket best;
  for (const int k : markets) {
    const double cost = step.CostAt(k, places.Distance(c, k));
    if (Undercuts(cost, best)) best = {cost, k};
  }
  return best;
}

/// Per market, one more than the number of cells that chose it.
void CountCustomers(std::span<const int> choice, std::span<int> customers);
