#include "reference_tick.h"

#include "choice_cost.h"
#include "text.h"

namespace reference {

void UpdateCells(TMovePlate& plate, platform::TCanvas& canvas) {
  plate.PaintBackground(canvas);
  for (auto& row : plate.Cells) {
    for (TCell& cell : row) {
      cell.Distances.resize(static_cast<std::size_t>(plate.Markets->Count()));
      cell.NextMarkt(*plate.Markets);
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
    if (Undercuts(cost, best)) best = {cost, k};
  }
  return best.Found() ? best.Market : cell.MarketIndex;
}

void ChooseMarkets(TMovePlate& plate) {
  const TChoiceParams params = plate.ChoiceParams();
  auto& markets = *plate.Markets;
  if (markets.Empty()) return;
  for (auto& market : markets) market->Customers = 1;
  for (auto& row : plate.Cells) {
    for (TCell& cell : row) {
      cell.MarketIndex = CheapestMarket(cell, markets, params.TravelRate);
      TAgent& market = markets[cell.MarketIndex];
      cell.FillColor = static_cast<int>(market.FillColor);
      ++market.Customers;
    }
  }
  for (auto& market : markets) market->CalcPrice(params.ProdCost, params.Scale);
}

void Timer1Timer(TMovePlate& plate) {
  if (!plate.HasRun()) return;
  platform::TCanvas& canvas = plate.BackBitmap->Canvas();
  UpdateCells(plate, canvas);
  ChooseMarkets(plate);
  plate.DrawMarkets(canvas);
  plate.ZeichenPanel.Invalidate();
  plate.CopyToDisplay();
  plate.lbl_Steps.SetCaption(platform::IntToStr(plate.StepCount));
  ++plate.StepCount;
}

}  // namespace reference
