#include "canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// One row of a shape: outline from Row.Left to InnerLeft - 1 and from
// InnerRight + 1 to Row.Right, brush from InnerLeft to InnerRight.
struct RowPlan {
  Span Row;
  int InnerLeft = 0;
  int InnerRight = -1;
};

// Plans row y of a shape given row by row as spans over rows y1..y2-1: a pixel
// is outline when it lies within `thick` pixels of the shape's edge,
// horizontally or vertically; the rest of the shape is brush.
template <class SpanOf>
RowPlan PlanRow(int y, int y1, int y2, int thick, SpanOf spanOf) {
  RowPlan plan;
  plan.Row = spanOf(y);
  if (plan.Row.Right < plan.Row.Left || thick == 0) {
    plan.InnerLeft = plan.Row.Left;
    plan.InnerRight = plan.Row.Right;
    return plan;
  }
  // Interior of this row: pixels further than `thick` from the row's ends and
  // inside the rows `thick` above and below.
  int innerLeft = plan.Row.Left + thick;
  int innerRight = plan.Row.Right - thick;
  for (int d = 1; d <= thick; ++d) {
    for (int yy : {y - d, y + d}) {
      const Span other = (yy < y1 || yy >= y2) ? Span{} : spanOf(yy);
      innerLeft = std::max(innerLeft, other.Left);
      innerRight = std::min(innerRight, other.Right);
    }
  }
  if (innerLeft > innerRight) {  // all outline
    innerLeft = plan.Row.Right + 1;
    innerRight = plan.Row.Right;
  }
  plan.InnerLeft = innerLeft;
  plan.InnerRight = innerRight;
  return plan;
}

// Paints a planned row at row y, its columns shifted by dx, clipped to the
// surface: outline, interior, outline.
void PaintRow(TSurface& s, int y, int dx, const RowPlan& plan, const TPen& pen,
              const TBrush& brush) {
  if (plan.Row.Right < plan.Row.Left) return;
  const int left = std::max(plan.Row.Left + dx, 0);
  const int right = std::min(plan.Row.Right + dx, s.Width() - 1);
  if (left > right) return;
  const auto paint = [&](int a, int b, TColor color) {  // inclusive a..b
    a = std::max(a + dx, left);
    b = std::min(b + dx, right);
    if (a <= b) s.FillSpan(y, a, b + 1, color);
  };
  paint(plan.Row.Left, plan.InnerLeft - 1, pen.Color);
  if (brush.Style == TBrushStyle::bsSolid) paint(plan.InnerLeft, plan.InnerRight, brush.Color);
  paint(plan.InnerRight + 1, plan.Row.Right, pen.Color);
}

template <class SpanOf>
void PaintShape(TSurface& s, const TPen& pen, const TBrush& brush, int y1, int y2, SpanOf spanOf) {
  const int thick = PenThickness(pen);
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, s.Height());
  for (int y = top; y < bottom; ++y)
    PaintRow(s, y, 0, PlanRow(y, y1, y2, thick, spanOf), pen, brush);
}

// The rows of the ellipse inscribed in the box (0, 0) to (w, h): a pixel
// belongs to it when its centre lies inside. In doubled coordinates everything
// stays integral: X = 2x + 1 - w, Y likewise, inside iff X^2 h^2 + Y^2 w^2 <= w^2 h^2.
std::vector<RowPlan> PlanEllipse(int width, int height, int thick) {
  const long long w = width;
  const long long h = height;
  const long long w2 = w * w;
  const long long h2 = h * h;
  const auto spanOf = [&](int y) {
    const long long Y = 2LL * y + 1 - h;
    const long long rest = w2 * h2 - Y * Y * w2;  // allowance for X^2 h^2
    if (rest < 0) return Span{};
    // X = 2x + 1 - w runs over w-1, w-3, ...: take the largest that fits.
    long long X = w - 1;
    while (X >= 0 && X * X * h2 > rest) X -= 2;
    if (X < 0) return Span{};
    return Span{static_cast<int>((-X + w - 1) / 2), static_cast<int>((X + w - 1) / 2)};
  };
  std::vector<RowPlan> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = PlanRow(y, 0, height, thick, spanOf);
  return rows;
}

// Markets are drawn by the thousand in a few sizes: keep the plans of the
// latest ones.
const std::vector<RowPlan>& EllipsePlan(int width, int height, int thick) {
  struct Entry {
    int Width, Height, Thick;
    std::vector<RowPlan> Rows;
  };
  constexpr std::size_t kKept = 8;
#ifdef __EMSCRIPTEN__
  static std::vector<Entry> cache;  // the page draws on one thread
#else
  thread_local std::vector<Entry> cache;
#endif
  for (const Entry& e : cache)
    if (e.Width == width && e.Height == height && e.Thick == thick) return e.Rows;
  if (cache.size() == kKept) cache.erase(cache.begin());
  cache.push_back({width, height, thick, PlanEllipse(width, height, thick)});
  return cache.back().Rows;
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
  const std::vector<RowPlan>& rows = EllipsePlan(x2 - x1, y2 - y1, PenThickness(Pen));
  if (x1 >= 0 && y1 >= 0 && x2 <= Surface->Width() && y2 <= Surface->Height()) {
    // Wholly on the surface (as nearly every market is): nothing to clip.
    const std::uint32_t pen = TSurface::Opaque(Pen.Color);
    const std::uint32_t brush = TSurface::Opaque(Brush.Color);
    const bool fill = Brush.Style == TBrushStyle::bsSolid;
    std::uint32_t* row = Surface->Row(y1) + x1;
    const std::size_t stride = static_cast<std::size_t>(Surface->Width());
    for (const RowPlan& plan : rows) {
      // Bounds held in locals: the stores could otherwise alias the plan.
      const int left = plan.Row.Left;
      const int right = plan.Row.Right;
      const int innerLeft = std::max(plan.InnerLeft, left);
      const int innerRight = std::min(plan.InnerRight, right);
      if (fill) {
        // The whole row in the pen's colour, then the inside in the brush's:
        // two plain runs, which short rows draw faster than three.
        for (int x = left; x <= right; ++x) row[x] = pen;
        for (int x = innerLeft; x <= innerRight; ++x) row[x] = brush;
      } else {
        for (int x = left; x < std::min(innerLeft, right + 1); ++x) row[x] = pen;
        for (int x = std::max(plan.InnerRight + 1, left); x <= right; ++x) row[x] = pen;
      }
      row += stride;
    }
    return;
  }
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, Surface->Height());
  for (int y = top; y < bottom; ++y)
    PaintRow(*Surface, y, x1, rows[static_cast<std::size_t>(y - y1)], Pen, Brush);
}

void BitBlt(TCanvas& dest, int dx, int dy, int w, int h, const TCanvas& src, int sx, int sy,
            TRasterOp) {
  TSurface& d = dest.Target();
  const TSurface& s = src.Target();
  // Clip the block against both surfaces: skip what lies before either start.
  const auto clipStart = [](int& d, int& s, int& length) {
    const int skip = std::max({0, -d, -s});
    d += skip;
    s += skip;
    length -= skip;
  };
  clipStart(dx, sx, w);
  clipStart(dy, sy, h);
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
