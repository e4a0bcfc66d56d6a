#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas.h"
#include "list.h"

class TAgent;

/// Rounded square root of a squared distance, ties to even (a whole-numbered
/// root is never exactly halfway, so the tie rule never matters in practice).
int RoundedRoot(std::int64_t squared);
/// Rounded Euclidean length of (dx, dy).
int RoundedDistance(int dx, int dy);

/// One place of demand in the grid.
class TBaseCell {
 public:
  /// Cells are held by value; the destructor is virtual as the model's is.
  virtual ~TBaseCell() = default;

  /// Sets a one-pixel pen.
  virtual void Draw(platform::TCanvas& canvas);

  /// Fills Distances, which the caller has sized to the market count, with the
  /// rounded distance to every market in list order. Only the reference tick
  /// calls it: the choice step measures from the cells' places itself.
  void NextMarkt(const platform::TObjectList<TAgent>& markets);
  /// Rounded distance from the cell centre to (x, y).
  int DistanceTo(int x, int y) const { return RoundedDistance(x - PositionX, y - PositionY); }

  /// Index of the market the cell buys from.
  int MarketIndex = 0;
  /// Rounded distance to every market (whole numbers), indexed like the
  /// markets; filled by NextMarkt, so empty unless the reference tick ran.
  std::vector<double> Distances;
  /// Centre of the cell, in pixels of the drawing area: x.
  int PositionX = 0;
  /// Centre of the cell: y.
  int PositionY = 0;
  /// Row of the cell (0 = top).
  int ReihPosY = 0;
  /// Column of the cell (0 = left).
  int SpaltPosX = 0;
  /// Kept because the model defines it; cells never move.
  double StepX = 0.0;
  /// Kept because the model defines it; cells never move.
  double StepY = 0.0;
  /// Half the edge of the square drawn for the cell.
  int Size = 0;
  /// Colour of the cell's market as of the latest choice step (a TColor).
  int FillColor = 0;
  /// Kept because the model defines it; nothing reads it.
  int State = 0;
  /// Kept because the model defines it; nothing reads it.
  int Passed = 0;
  /// Kept because the model defines it; nothing reads it.
  int Distance = 0;
  /// Kept because the model defines it; nothing reads it.
  int MaxRente = 0;
};

/// A cell of the grid: draws itself as a square in its market's colour with a
/// black one-pixel outline.
class TCell : public TBaseCell {
 public:
  /// The square around the centre, Size to each side, filled in FillColor.
  void Draw(platform::TCanvas& canvas) override;
};

/// Draws a grid of cells as calling every cell's Draw would, row by row and
/// within a row column by column, leaving the same pixels and pen and brush
/// behind. The cells are where a setup puts them: centres `pitch` apart, from
/// the first cell's centre on, all of the first cell's Size.
void DrawCellGrid(platform::TCanvas& canvas, std::vector<std::vector<TCell>>& cells, int pitch);
/// The same with each cell in the colour `colours` gives it (row by row)
/// rather than its own.
void DrawCellGrid(platform::TCanvas& canvas, const std::vector<std::vector<TCell>>& cells,
                  int pitch, std::span<const int> colours);

/// The grid's columns (or rows) for a drawing area `extent` pixels wide at a
/// pitch of `cellSize` (> 0): extent / cellSize rounded, ties to even.
int GridCount(int extent, int cellSize);
