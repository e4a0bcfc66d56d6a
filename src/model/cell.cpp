#include "cell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "agenten.h"
#include "rounding.h"

int RoundedRoot(std::int64_t squared) {
  return static_cast<int>(platform::Round(std::sqrt(static_cast<double>(squared))));
}

int RoundedDistance(int dx, int dy) {
  return RoundedRoot(static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy);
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

namespace {

// DrawCellGrid with each cell's colour from `colourOf(row, column, cell)`;
// `drawOne(row, column, colour)` draws a cell on its own where squares
// cannot be laid out in lines.
template <typename ColourOf, typename DrawOne>
void DrawGrid(platform::TCanvas& canvas, const std::vector<std::vector<TCell>>& cells, int pitch,
              ColourOf colourOf, DrawOne drawOne) {
  if (cells.empty() || cells.front().empty()) return;
  const TCell& first = cells.front().front();
  const int size = first.Size;
  const bool plain = canvas.Pen.Style == platform::TPenStyle::psSolid &&
                     canvas.Brush.Style == platform::TBrushStyle::bsSolid;
  if (!plain || pitch < 1 || 2 * size <= pitch) {
    for (std::size_t i = 0; i < cells.size(); ++i)
      for (std::size_t j = 0; j < cells[i].size(); ++j) drawOne(i, j, colourOf(i, j, cells[i][j]));
    return;
  }
  canvas.Pen.Width = 0;
  canvas.Pen.Color = platform::clBlack;
  canvas.Brush.Color = static_cast<platform::TColor>(
      colourOf(cells.size() - 1, cells.back().size() - 1, cells.back().back()));

  // Squares overlap, and the one drawn last wins: a pixel shows the lowest row
  // and the rightmost column of the squares that cover it. Within its column's
  // stretch of `pitch` pixels that is the square's left outline and then its
  // fill; within its row's stretch, the top outline and then fill rows. The
  // last column and row also show their right and bottom outlines.
  platform::TSurface& surface = canvas.Target();
  const int rows = static_cast<int>(cells.size());
  const int cols = static_cast<int>(cells.front().size());
  const int left = first.PositionX - size;
  const int top = first.PositionY - size;
  const int right = left + pitch * (cols - 1) + 2 * size - 1;  // inclusive
  const int clipLeft = std::max(left, 0);
  const int clipRight = std::min(right, surface.Width() - 1);
  if (clipLeft > clipRight) return;
  const std::uint32_t black = platform::TSurface::Opaque(platform::clBlack);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(right - left + 1));
  for (int i = 0; i < rows; ++i) {
    const int y0 = top + pitch * i;
    const bool last = i + 1 == rows;
    const int y1 = last ? y0 + 2 * size - 1 : y0 + pitch - 1;  // inclusive
    bool lineMade = false;
    for (int y = std::max(y0, 0); y <= std::min(y1, surface.Height() - 1); ++y) {
      if (y == y0 || (last && y == y1)) {
        surface.FillSpan(y, clipLeft, clipRight + 1, platform::clBlack);
        continue;
      }
      if (!lineMade) {
        const auto row = static_cast<std::size_t>(i);
        std::uint32_t* out = line.data();
        for (int j = 0; j < cols; ++j) {
          const int width = j + 1 < cols ? pitch : 2 * size;
          const auto col = static_cast<std::size_t>(j);
          const auto color = static_cast<platform::TColor>(colourOf(row, col, cells[row][col]));
          out[0] = black;
          std::fill(out + 1, out + width, platform::TSurface::Opaque(color));
          out += width;
        }
        line.back() = black;
        lineMade = true;
      }
      std::copy(line.begin() + (clipLeft - left), line.begin() + (clipRight - left + 1),
                surface.Row(y) + clipLeft);
    }
  }
}

}  // namespace

void DrawCellGrid(platform::TCanvas& canvas, std::vector<std::vector<TCell>>& cells, int pitch) {
  DrawGrid(
      canvas, cells, pitch,
      [](std::size_t, std::size_t, const TCell& cell) { return cell.FillColor; },
      // Drawn through the cell itself, as the model draws it.
      [&canvas, &cells](std::size_t row, std::size_t col, int) { cells[row][col].Draw(canvas); });
}

void DrawCellGrid(platform::TCanvas& canvas, const std::vector<std::vector<TCell>>& cells,
                  int pitch, std::span<const int> colours) {
  const std::size_t cols = cells.empty() ? 0 : cells.front().size();
  DrawGrid(
      canvas, cells, pitch,
      [&colours, cols](std::size_t row, std::size_t col, const TCell&) {
        return colours[row * cols + col];
      },
      [&canvas, &cells](std::size_t row, std::size_t col, int colour) {
        TCell shown = cells[row][col];
        shown.FillColor = colour;
        shown.Draw(canvas);
      });
}

int GridCount(int extent, int cellSize) {
  return static_cast<int>(platform::Round(static_cast<double>(extent) / cellSize));
}
