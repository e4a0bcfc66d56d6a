/*
 * Answers what lies under a pixel and what a cell or market holds, reading the world without
 * changing it. Columns and Rows describe the overlapping squares as stretches along each axis;
 * CellAt looks pixels up in them and MarketOutline takes its corners from them, so both agree on
 * which part of a square is visible. InspectCell and InspectMarket check no index: the caller
 * passes one that lies within the current run.
 */
#include "cell_inspection.h"

#include "choice_cost.h"
#include "world.h"

namespace {

/// Where the visible squares of a grid's columns (or rows) lie along one axis:
/// each takes `pitch` pixels from its square's left (top) outline on, the last
/// its whole square.
struct TStretches {
  int Start = 0;  ///< first pixel of the first stretch
  int Pitch = 1;
  int Count = 0;
  int Square = 0;  ///< edge of a whole square

  /// The stretch that holds pixel p, or -1.
  int At(int p) const {
    // Pixels before Start are turned away before the division, which rounds toward zero and would
    // put some of them in stretch 0. With Start 0, Pitch 10, Count 3 and Square 14, pixel 12 gives
    // 1; pixel 33 gives k = 3 but still lies in the last square, so 2; pixel 34 gives -1.
    if (Count == 0 || p < Start) return -1;
    const int k = (p - Start) / Pitch;
    if (k < Count - 1) return k;
    return p < Begin(Count - 1) + Square ? Count - 1 : -1;
  }
  int Begin(int k) const { return Start + Pitch * k; }
  int End(int k) const { return k + 1 < Count ? Begin(k + 1) : Begin(k) + Square; }
};

// Columns and Rows read the first cell, so this must hold before either is called.
bool HasGrid(const TWorld& world) {
  return world.Exists() && !world.Cells().empty() && !world.Cells().front().empty();
}

TStretches Columns(const TWorld& world) {
  const TCell& first = world.Cells().front().front();
  return {first.PositionX - first.Size, world.Def().CellSize, world.ColCount(), 2 * first.Size};
}

TStretches Rows(const TWorld& world) {
  const TCell& first = world.Cells().front().front();
  return {first.PositionY - first.Size, world.Def().CellSize, world.RowCount(), 2 * first.Size};
}

}  // namespace

std::optional<TGridPlace> CellAt(const TWorld& world, int x, int y) {
  if (!HasGrid(world)) return std::nullopt;
  const int col = Columns(world).At(x);
  const int row = Rows(world).At(y);
  if (col < 0 || row < 0) return std::nullopt;
  return TGridPlace{row, col};
}

TCellInfo InspectCell(const TWorld& world, const TChoiceParams& params, TGridPlace place) {
  const TCell& cell =
      world.Cells()[static_cast<std::size_t>(place.Row)][static_cast<std::size_t>(place.Col)];
  const TAgent& market = world.Markets()[cell.MarketIndex];
  TCellInfo info;
  info.Row = cell.ReihPosY;
  info.Col = cell.SpaltPosX;
  info.Market = cell.MarketIndex;
  info.Price = market.Price;
  info.Distance = cell.DistanceTo(market.PositionX, market.PositionY);
  // Travel and total both start from the same rounded distance, so they agree with the distance
  // shown.
  info.Travel = Travel(info.Distance, params.TravelRate);
  info.Total = Cost(info.Price, info.Distance, params.TravelRate);
  return info;
}

int MarketDiscAt(const TWorld& world, int x, int y) {
  // Markets are drawn in list order, so the last one that covers the pixel shows.
  for (int k = world.Markets().Count() - 1; k >= 0; --k) {
    const TAgent& market = world.Markets()[k];
    // The count is one more than the market's cells, so 1 means that nobody buys here.
    if (market.Customers <= 1) continue;
    // Measured from the pixel's centre: with Radius 5 and the market at x = 50, reach is 7, and in
    // the market's own row pixels 43 to 56 hit.
    const double reach = market.Radius + 2;
    const double dx = x + 0.5 - market.PositionX;
    const double dy = y + 0.5 - market.PositionY;
    if (dx * dx + dy * dy <= reach * reach) return k;
  }
  return -1;
}

TMarketInfo InspectMarket(const TWorld& world, int index) {
  const TAgent& market = world.Markets()[index];
  return {index,
          market.PositionX,
          market.PositionY,
          market.FillColor,
          market.Customers - 1,
          market.Customers,
          market.Price};
}

std::vector<TEdge> MarketOutline(const TWorld& world, int market) {
  std::vector<TEdge> edges;
  if (!HasGrid(world)) return edges;
  const TStretches cols = Columns(world);
  const TStretches rows = Rows(world);
  // A place outside the grid counts as not owned, which gives border cells their outer sides and
  // keeps the indexing in range.
  const auto owns = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < rows.Count && j < cols.Count &&
           world.Cells()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].MarketIndex ==
               market;
  };
  for (int i = 0; i < rows.Count; ++i) {
    for (int j = 0; j < cols.Count; ++j) {
      if (!owns(i, j)) continue;
      const int x0 = cols.Begin(j), x1 = cols.End(j);
      const int y0 = rows.Begin(i), y1 = rows.End(i);
      // Neighbours that both belong to the market each skip the side they share, so a lone cell
      // yields four edges and an inner one none.
      if (!owns(i - 1, j)) edges.push_back({x0, y0, x1, y0});
      if (!owns(i + 1, j)) edges.push_back({x0, y1, x1, y1});
      if (!owns(i, j - 1)) edges.push_back({x0, y0, x0, y1});
      if (!owns(i, j + 1)) edges.push_back({x1, y0, x1, y1});
    }
  }
  return edges;
}
