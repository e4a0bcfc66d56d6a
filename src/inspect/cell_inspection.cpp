#include "cell_inspection.h"

#include "choice_cost.h"
#include "facsSteer.h"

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
    if (Count == 0 || p < Start) return -1;
    const int k = (p - Start) / Pitch;
    if (k < Count - 1) return k;
    return p < Begin(Count - 1) + Square ? Count - 1 : -1;
  }
  int Begin(int k) const { return Start + Pitch * k; }
  int End(int k) const { return k + 1 < Count ? Begin(k + 1) : Begin(k) + Square; }
};

bool HasGrid(const TMovePlate& plate) {
  return plate.HasRun() && !plate.Cells.empty() && !plate.Cells.front().empty();
}

TStretches Columns(const TMovePlate& plate) {
  const TCell& first = plate.Cells.front().front();
  return {first.PositionX - first.Size, plate.CellSize, plate.ColCount, 2 * first.Size};
}

TStretches Rows(const TMovePlate& plate) {
  const TCell& first = plate.Cells.front().front();
  return {first.PositionY - first.Size, plate.CellSize, plate.RowCount, 2 * first.Size};
}

}  // namespace

std::optional<TGridPlace> CellAt(const TMovePlate& plate, int x, int y) {
  if (!HasGrid(plate)) return std::nullopt;
  const int col = Columns(plate).At(x);
  const int row = Rows(plate).At(y);
  if (col < 0 || row < 0) return std::nullopt;
  return TGridPlace{row, col};
}

TCellInfo InspectCell(const TMovePlate& plate, TGridPlace place) {
  const TCell& cell =
      plate.Cells[static_cast<std::size_t>(place.Row)][static_cast<std::size_t>(place.Col)];
  const TChoiceParams params = plate.ChoiceParams();
  const TAgent& market = (*plate.Markets)[cell.MarketIndex];
  TCellInfo info;
  info.Row = cell.ReihPosY;
  info.Col = cell.SpaltPosX;
  info.Market = cell.MarketIndex;
  info.Price = market.Price;
  info.Distance = cell.DistanceTo(market.PositionX, market.PositionY);
  info.Travel = Travel(info.Distance, params.TravelRate);
  info.Total = Cost(info.Price, info.Distance, params.TravelRate);
  return info;
}

int MarketDiscAt(const TMovePlate& plate, int x, int y) {
  if (!plate.Markets) return -1;
  // Markets are drawn in list order, so the last one that covers the pixel shows.
  for (int k = plate.Markets->Count() - 1; k >= 0; --k) {
    const TAgent& market = (*plate.Markets)[k];
    if (market.Customers <= 1) continue;
    const double reach = market.Radius + 2;
    const double dx = x + 0.5 - market.PositionX;
    const double dy = y + 0.5 - market.PositionY;
    if (dx * dx + dy * dy <= reach * reach) return k;
  }
  return -1;
}

TMarketInfo InspectMarket(const TMovePlate& plate, int index) {
  const TAgent& market = (*plate.Markets)[index];
  return {index,
          market.PositionX,
          market.PositionY,
          market.FillColor,
          market.Customers - 1,
          market.Customers,
          market.Price};
}

std::vector<TEdge> MarketOutline(const TMovePlate& plate, int market) {
  std::vector<TEdge> edges;
  if (!HasGrid(plate)) return edges;
  const TStretches cols = Columns(plate);
  const TStretches rows = Rows(plate);
  const auto owns = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < rows.Count && j < cols.Count &&
           plate.Cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].MarketIndex ==
               market;
  };
  for (int i = 0; i < rows.Count; ++i) {
    for (int j = 0; j < cols.Count; ++j) {
      if (!owns(i, j)) continue;
      const int x0 = cols.Begin(j), x1 = cols.End(j);
      const int y0 = rows.Begin(i), y1 = rows.End(i);
      if (!owns(i - 1, j)) edges.push_back({x0, y0, x1, y0});
      if (!owns(i + 1, j)) edges.push_back({x0, y1, x1, y1});
      if (!owns(i, j - 1)) edges.push_back({x0, y0, x0, y1});
      if (!owns(i, j + 1)) edges.push_back({x1, y0, x1, y1});
    }
  }
  return edges;
}
