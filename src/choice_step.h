#pragma once

#include <cstddef>
#include <span>

#include "choice_cost.h"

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
};

/// Per market, one more than the number of cells that chose it.
void CountCustomers(std::span<const int> choice, std::span<int> customers);
