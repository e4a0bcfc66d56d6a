#pragma once

// The rule every cell buys by, written once: the choice step's searches, the
// reference tick and the tests all call these.

/// A cell gives up on every market whose cost is not below this (the largest
/// 32-bit signed integer divided by ten), and keeps the market it has.
constexpr double kNoMarketCost = 214748364.0;

/// What a cell pays for the way to a market `distance` pixels away (the
/// rounded distance), rounded to double.
inline double Travel(double distance, double travelRate) { return distance * travelRate; }

/// What a cell pays at a market `distance` pixels away: the price plus the
/// travel, each operation rounded to double.
inline double Cost(double price, double distance, double travelRate) {
  return price + Travel(distance, travelRate);
}

/// The cheapest market a cell has found so far, and what it costs there.
struct TBestMarket {
  double Cost = kNoMarketCost;  ///< to be undercut by the next market
  int Market = -1;              ///< -1 while no market is below kNoMarketCost
  /// Whether some market is below kNoMarketCost for the cell.
  bool Found() const { return Market >= 0; }
};

/// Whether a market at `cost` takes the cell from `best`, markets met in list
/// order: only a strictly lower cost does, so that of equal costs the one
/// earlier in the list keeps the cell, and nothing at kNoMarketCost or above
/// takes it at all.
inline bool Undercuts(double cost, const TBestMarket& best) { return cost < best.Cost; }

/// The same rule for a search that meets markets out of list order: an equal
/// cost takes the cell too when its market comes earlier in the list than the
/// best found, which is what a walk in list order would have kept.
inline bool UndercutsOutOfOrder(double cost, int market, const TBestMarket& best) {
  return Undercuts(cost, best) || (best.Found() && cost == best.Cost && market < best.Market);
}
