/*
 * Plays one tick the plain way, comparing each cell with each market in turn. Timer1Timer
 * refreshes and draws the cells, lets them choose a market, reprices the markets, draws those and
 * copies the back bitmap to the display. The order matters: choosing reads the Distances that
 * UpdateCells has sized for the present number of markets.
 */
#include "reference_tick.h"

#include "text.h"

namespace reference {

void UpdateCells(TMovePlate& plate, platform::TCanvas& canvas) {
  canvas.Brush.Color = platform::clGreen;
  canvas.Pen.Color = platform::clGreen;
  canvas.Rectangle(10, 10, plate.ZeichenPanel.Width(), plate.ZeichenPanel.Height());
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
  double best = kNoMarketCost;
  int chosen = cell.MarketIndex;
  for (int k = 0; k < markets.Count(); ++k) {
    const double travel = cell.Distances[static_cast<std::size_t>(k)] * travelRate;
    const double cost = markets[k].Price + travel;
    // Strictly less, so of equal costs the lowest index wins. With prices 80 and 100, distances
    // 500 and 50 and rate 0.05, 102.5 beats 105.
    if (cost < best) {
      best = cost;
      chosen = k;
    }
  }
  return chosen;
}

void ChooseMarkets(TMovePlate& plate) {
  const TChoiceParams params = ReadChoiceParams(
      plate.Lbl_Skalen.Caption(), plate.Lbl_FahrtKost.Caption(), plate.Lbl_ProdKost.Caption());
  auto& markets = *plate.Markets;
  if (markets.Empty()) return;
  // Counting starts at 1, so Customers ends as the number of cells plus one.
  for (auto& market : markets) market->Customers = 1;
  for (auto& row : plate.Cells) {
    for (TCell& cell : row) {
      cell.MarketIndex = CheapestMarket(cell, markets, params.TravelRate);
      TAgent& market = markets[cell.MarketIndex];
      cell.FillColor = static_cast<int>(market.FillColor);
      ++market.Customers;
    }
  }
  // Prices move only after the last cell has chosen, so all cells of a tick compare the same
  // prices.
  for (auto& market : markets) market->CalcPrice(params.ProdCost, params.Scale);
}

void Timer1Timer(TMovePlate& plate) {
  if (!plate.HasRun()) return;
  platform::TCanvas& canvas = plate.BackBitmap->Canvas();
  UpdateCells(plate, canvas);
  ChooseMarkets(plate);
  plate.DrawMarkets(canvas);
  plate.ZeichenPanel.Invalidate();
  platform::BitBlt(plate.DisplayImage->Canvas(), 0, 0, plate.BackBitmap->Width(),
                   plate.BackBitmap->Height(), canvas, 0, 0, platform::TRasterOp::SRCCOPY);
  plate.lbl_Steps.SetCaption(platform::IntToStr(plate.StepCount));
  ++plate.StepCount;
}

}  // namespace reference
