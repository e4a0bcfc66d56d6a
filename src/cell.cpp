/*
 * Fills a cell's table of distances to the markets, draws the cell and rounds distances and grid
 * counts to whole numbers; NextMarkt does not resize Distances, so its caller must do that first.
 */
#include "cell.h"

#include <cmath>
#include <cstdint>

#include "agenten.h"
#include "rounding.h"

int RoundedDistance(int dx, int dy) {
  // Summed in 64 bits, since 46,341 squared no longer fits an int.
  const std::int64_t sq = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
  return static_cast<int>(platform::Round(std::sqrt(static_cast<double>(sq))));
}

void TBaseCell::Draw(platform::TCanvas& canvas) { canvas.Pen.Width = 1; }

void TBaseCell::NextMarkt(const platform::TObjectList<TAgent>& markets) {
  for (int k = 0; k < markets.Count(); ++k) {
    Distances[static_cast<std::size_t>(k)] = DistanceTo(markets[k].PositionX, markets[k].PositionY);
  }
}

void TCell::Draw(platform::TCanvas& canvas) {
  TBaseCell::Draw(canvas);
  canvas.Pen.Width = 0;
  canvas.Pen.Color = platform::clBlack;
  canvas.Brush.Color = static_cast<platform::TColor>(FillColor);
  canvas.Rectangle(PositionX - Size, PositionY - Size, PositionX + Size, PositionY + Size);
}

int GridCount(int extent, int cellSize) {
  // Rounds to nearest, so the grid can pass the edge: 104 / 7 gives 15 cells.
  return static_cast<int>(platform::Round(static_cast<double>(extent) / cellSize));
}
