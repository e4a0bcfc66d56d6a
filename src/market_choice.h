#pragma once

#include <span>
#include <vector>

/// A point in pixels of the drawing area.
struct TPoint {
  int X = 0;
  int Y = 0;
};

/// The three parameters a choice step reads.
struct TChoiceParams {
  double Scale = 1.0;
  double TravelRate = 0.05;
  int ProdCost = 100;
};

/// A cell gives up on every market whose cost is not below this (the largest
/// 32-bit signed integer divided by ten).
constexpr double kNoMarketCost = 214748364.0;

/// The choice step of the model: every cell buys where price plus travel cost
/// is lowest. Cells and markets never move within a run, so what depends only
/// on their positions is prepared once per run.
///
/// For each cell, in list order of the markets, cost_k = price_k + d_k * rate
/// (each operation rounded to double, d_k the rounded Euclidean distance); the
/// cell takes the first market with the strictly lowest cost below
/// kNoMarketCost, and keeps its previous market when none is below it.
class TMarketChoice {
 public:
  /// Prepares a run: the cells' centres (any order; results follow that order)
  /// and the markets' positions in list order.
  void Prepare(std::span<const TPoint> cells, std::span<const TPoint> markets);

  /// One step. `choice` holds each cell's market index from the previous step
  /// and receives the new one; `customers` receives, per market, one more than
  /// the number of cells that chose it. `prices` are the markets' prices from
  /// the previous step.
  void Choose(double travelRate, std::span<const double> prices, std::span<int> choice,
              std::span<int> customers) const;

  int CellCount() const { return static_cast<int>(Cells.size()); }
  int MarketCount() const { return static_cast<int>(Markets.size()); }

 private:
  std::vector<TPoint> Cells;
  std::vector<TPoint> Markets;
};
