#pragma once

#include <optional>
#include <vector>

#include "color.h"

struct TChoiceParams;
class TWorld;

/// A cell's place in the grid.
struct TGridPlace {
  int Row = 0;
  int Col = 0;
};

/// What a cell pays where it buys, as the model holds it.
struct TCellInfo {
  int Row = 0;
  int Col = 0;
  int Market = 0;       ///< the market the cell buys from
  double Price = 0.0;   ///< that market's price now
  int Distance = 0;     ///< rounded distance from the cell's centre to the market
  double Travel = 0.0;  ///< the way's cost at the travel rate the next tick reads
  double Total = 0.0;   ///< Cost: price plus travel, as the choice step compares it
};

/// A market as the model holds it.
struct TMarketInfo {
  int Index = 0;
  int X = 0;
  int Y = 0;
  platform::TColor Color = platform::clBlack;  ///< black until first drawn
  int Cells = 0;                               ///< cells that chose it in the latest tick
  int Customers = 0;                           ///< the model's count: one more than its cells
  double Price = 0.0;
};

/// A line between two pixel corners of the drawing area, horizontal or vertical.
struct TEdge {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

/// The cell whose square shows at pixel (x, y) of the drawing area: squares
/// overlap, and a pixel shows the one drawn last, the lowest row and the
/// rightmost column that cover it. Nothing outside the grid or without a run.
std::optional<TGridPlace> CellAt(const TWorld& world, int x, int y);

/// Row, column, market, price, travel and total cost of a cell in the grid.
/// The travel rate is read from its label, as the next tick reads it.
TCellInfo InspectCell(const TWorld& world, const TChoiceParams& params, TGridPlace place);

/// The market whose disc (ring included) shows at (x, y): the last drawn of
/// those with customers, as the picture shows them; -1 for none.
int MarketDiscAt(const TWorld& world, int x, int y);

/// Position, colour, cells and price of market `index` (within the run).
TMarketInfo InspectMarket(const TWorld& world, int index);

/// The outline of the area whose cells buy from `market`: every side of such
/// a cell's visible square that borders a cell of another market or the edge
/// of the grid, in pixel corners of the drawing area.
std::vector<TEdge> MarketOutline(const TWorld& world, int market);
