/*
 * Runs a tick by brute force: every cell refills its distances and is drawn, every cell then scans
 * the markets, and the markets reprice and are drawn on top. ChooseMarkets needs the distances
 * UpdateCells has just written. Cells are drawn before they choose, so the picture shows the
 * colours of the previous choice.
 */
#include "reference_tick.h"

#include "choice_cost.h"

namespace reference {

void UpdateCells(TWorld& world, platform::TCanvas& canvas) {
  world.PaintBackground(canvas);
  const platform::TObjectList<TAgent>& markets = world.Markets();
  for (auto& row : world.EditCells()) {
    for (TCell& cell : row) {
      cell.Distances.resize(static_cast<std::size_t>(markets.Count()));
      cell.NextMarkt(markets);
      cell.Draw(canvas);
    }
  }
}

int CheapestMarket(const TCell& cell, const platform::TObjectList<TAgent>& markets,
                   double travelRate) {
  TBestMarket best;
  for (int k = 0; k < markets.Count(); ++k) {
    const double cost =
        Cost(markets[k].Price, cell.Distances[static_cast<std::size_t>(k)], travelRate);
    // Only a strictly lower cost replaces the best, so the first of equals wins: costs 7, 5, 5
    // give market 1.
    if (Undercuts(cost, best)) best = {cost, k};
  }
  return best.Found() ? best.Market : cell.MarketIndex;
}

void ChooseMarkets(TWorld& world, const TChoiceParams& params) {
  auto& markets = world.EditMarkets();
  if (markets.Empty()) return;
  // Starting at 1 keeps CalcPrice from dividing zero by zero for a market no cell chose.
  for (auto& market : markets) market->Customers = 1;
  for (auto& row : world.EditCells()) {
    for (TCell& cell : row) {
      cell.MarketIndex = CheapestMarket(cell, markets, params.TravelRate);
      TAgent& market = markets[cell.MarketIndex];
      cell.FillColor = static_cast<int>(market.FillColor);
      ++market.Customers;
    }
  }
  // Repricing waits until the last cell has chosen, so all cells compare the same prices.
  for (auto& market : markets) market->CalcPrice(params.ProdCost, params.Scale);
}

void Tick(TWorld& world, const TChoiceParams& params, platform::TCanvas& canvas) {
  if (!world.Exists()) return;
  UpdateCells(world, canvas);
  ChooseMarkets(world, params);
  world.EndTick();
  world.DrawMarkets(canvas);
}

}  // namespace reference
