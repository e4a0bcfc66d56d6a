#include "canvas.h"

#include <algorithm>
#include <cstring>

namespace platform {

void TSurface::SetSize(int width, int height, TColor fill) {
  W = std::max(width, 0);
  H = std::max(height, 0);
  Data.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), Opaque(fill));
}

namespace {

struct Span {
  int Left = 0;
  int Right = -1;  // inclusive; Right < Left means empty
  bool Contains(int x) const { return x >= Left && x <= Right; }
};

int PenThickness(const TPen& pen) {
  if (pen.Style == TPenStyle::psClear) return 0;
  return std::max(pen.Width, 1);
}

// Paints a shape given row by row as spans in shape coordinates: a pixel is
// outline when it lies within `thick` pixels of the shape's edge, horizontally
// or vertically; the rest of the shape is brush.
template <class SpanOf>
void PaintShape(TSurface& s, const TPen& pen, const TBrush& brush, int y1, int y2, SpanOf spanOf) {
  const int thick = PenThickness(pen);
  const bool fill = brush.Style == TBrushStyle::bsSolid;
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, s.Height());
  for (int y = top; y < bottom; ++y) {
    const Span row = spanOf(y);
    if (row.Right < row.Left) continue;
    const int left = std::max(row.Left, 0);
    const int right = std::min(row.Right, s.Width() - 1);
    if (left > right) continue;
    if (thick == 0) {
      if (fill) s.FillSpan(y, left, right + 1, brush.Color);
      continue;
    }
    // Interior of this row: pixels further than `thick` from the row's ends and
    // inside the rows `thick` above and below.
    int innerLeft = row.Left + thick;
    int innerRight = row.Right - thick;
    for (int d = 1; d <= thick; ++d) {
      for (int yy : {y - d, y + d}) {
        const Span other = (yy < y1 || yy >= y2) ? Span{} : spanOf(yy);
        innerLeft = std::max(innerLeft, other.Left);
        innerRight = std::min(innerRight, other.Right);
      }
    }
    if (innerLeft > innerRight) {
      s.FillSpan(y, left, right + 1, pen.Color);
      continue;
    }
    // Outline, then interior, then outline: three clipped spans.
    const auto paint = [&](int a, int b, TColor color) {  // inclusive a..b
      a = std::max(a, left);
      b = std::min(b, right);
      if (a <= b) s.FillSpan(y, a, b + 1, color);
    };
    paint(row.Left, innerLeft - 1, pen.Color);
    if (fill) paint(innerLeft, innerRight, brush.Color);
    paint(innerRight + 1, row.Right, pen.Color);
  }
}

}  // namespace

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  PaintShape(*Surface, Pen, Brush, y1, y2, [&](int) { return Span{x1, x2 - 1}; });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  // Pixel (x, y) belongs to the ellipse when its centre lies inside the ellipse
  // inscribed in the box; in doubled coordinates everything stays integral:
  // X = 2x + 1 - (x1 + x2), Y likewise, inside iff X^2 h^2 + Y^2 w^2 <= w^2 h^2.
  const long long w = x2 - x1;
  const long long h = y2 - y1;
  const long long w2 = w * w;
  const long long h2 = h * h;
  const auto spanOf = [&](int y) {
    const long long Y = 2LL * y + 1 - (y1 + y2);
    const long long rest = w2 * h2 - Y * Y * w2;  // allowance for X^2 h^2
    if (rest < 0) return Span{};
    // X = 2(x - x1) + 1 - w runs over w-1, w-3, ...: take the largest that fits.
    long long X = w - 1;
    while (X >= 0 && X * X * h2 > rest) X -= 2;
    if (X < 0) return Span{};
    const int right = x1 + static_cast<int>((X + w - 1) / 2);
    const int left = x1 + static_cast<int>((-X + w - 1) / 2);
    return Span{left, right};
  };
  PaintShape(*Surface, Pen, Brush, y1, y2, spanOf);
}

void BitBlt(TCanvas& dest, int dx, int dy, int w, int h, const TCanvas& src, int sx, int sy,
            TRasterOp) {
  TSurface& d = dest.Target();
  const TSurface& s = src.Target();
  // Clip the block against both surfaces.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min({w, s.Width() - sx, d.Width() - dx});
  h = std::min({h, s.Height() - sy, d.Height() - dy});
  if (w <= 0 || h <= 0) return;
  const auto* from = s.Bits() + static_cast<std::size_t>(sy) * s.Width() + sx;
  auto* to = d.Bits() + static_cast<std::size_t>(dy) * d.Width() + dx;
  for (int row = 0; row < h; ++row) {
    std::memcpy(to, from, static_cast<std::size_t>(w) * sizeof *to);
    from += s.Width();
    to += d.Width();
  }
}

}  // namespace platform
