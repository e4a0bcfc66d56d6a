#pragma once

#include <cstdint>
#include <vector>

#include "color.h"

namespace platform {

/// A 32-bit pixel buffer. Each pixel holds a TColor with 0xFF in its top byte,
/// so the buffer reads as R, G, B, X bytes in memory and a front end can show
/// it without converting.
class TSurface {
 public:
  TSurface() = default;
  TSurface(int width, int height, TColor fill = clWhite) { SetSize(width, height, fill); }

  /// Resizes and fills the whole buffer with one colour.
  void SetSize(int width, int height, TColor fill = clWhite);
  int Width() const { return W; }
  int Height() const { return H; }

  TColor Pixel(int x, int y) const { return Data[Index(x, y)] & 0xFFFFFFu; }
  void SetPixel(int x, int y, TColor color) { Data[Index(x, y)] = Opaque(color); }

  /// Fills columns [x1, x2) of row y, which the caller has clipped.
  void FillSpan(int y, int x1, int x2, TColor color) {
    std::uint32_t* row = Row(y);
    const std::uint32_t value = Opaque(color);
    for (int x = x1; x < x2; ++x) row[x] = value;
  }
  /// The pixels of row y, as stored (see Opaque).
  std::uint32_t* Row(int y) { return Data.data() + Index(0, y); }
  /// How a colour is stored in the buffer.
  static std::uint32_t Opaque(TColor color) { return (color & 0xFFFFFFu) | 0xFF000000u; }

  const std::uint32_t* Bits() const { return Data.data(); }
  std::uint32_t* Bits() { return Data.data(); }
  /// Bytes per row of Bits().
  int BytesPerLine() const { return W * 4; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
  }

  int W = 0;
  int H = 0;
  std::vector<std::uint32_t> Data;
};

enum class TPenStyle { psSolid, psClear };
enum class TBrushStyle { bsSolid, bsClear };

/// Outline settings: widths 0 and 1 both draw one-pixel lines.
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
};

/// Fill settings.
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

/// Drawing operations on a surface. A shape with corners (X1, Y1) and (X2, Y2)
/// covers the pixels X1..X2-1 and Y1..Y2-1; it is filled with the brush and
/// outlined with the pen. Everything is clipped to the surface.
class TCanvas {
 public:
  explicit TCanvas(TSurface& surface) : Surface(&surface) {}

  TPen Pen;
  TBrush Brush;

  void Rectangle(int x1, int y1, int x2, int y2);
  /// The ellipse inscribed in the rectangle's box.
  void Ellipse(int x1, int y1, int x2, int y2);

  TSurface& Target() { return *Surface; }
  const TSurface& Target() const { return *Surface; }

 private:
  TSurface* Surface;
};

enum class TRasterOp { SRCCOPY };

/// Copies a w x h block from src at (sx, sy) onto dest at (dx, dy), clipped to
/// both surfaces.
void BitBlt(TCanvas& dest, int dx, int dy, int w, int h, const TCanvas& src, int sx, int sy,
            TRasterOp op = TRasterOp::SRCCOPY);

}  // namespace platform
