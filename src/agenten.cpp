/*
 * Draws markets, prices them by their customer count and makes their rainbow colours. CalcPrice
 * rests on ScalePower, and MakeColorList on RainbowColor. TAgent::Draw looks its colour up by
 * ColIndex, which must lie within the list Colors points to.
 */
#include "agenten.h"

#include <cmath>

#include "rounding.h"

using platform::TCanvas;
using platform::TColor;

void TBaseShape::Draw(TCanvas& canvas) {
  canvas.Brush.Color = FillColor;
  canvas.Pen.Width = 1;
}

void TAgent::Draw(TCanvas& canvas) {
  TBaseShape::Draw(canvas);
  canvas.Pen.Color = platform::clGreen;
  canvas.Pen.Style = platform::TPenStyle::psSolid;
  FillColor = (*Colors)[static_cast<std::size_t>(ColIndex)];
  const int x = PositionX;
  const int y = PositionY;
  const int r = Radius;
  canvas.Brush.Color = platform::clRed;
  // The red disc is two pixels larger all round, so the coloured one leaves a red rim.
  canvas.Ellipse(x - r - 2, y - r - 2, x + r + 2, y + r + 2);
  canvas.Brush.Color = FillColor;
  canvas.Ellipse(x - r, y - r, x + r, y + r);
}

double ScalePower(double n, double scale) {
  // Whole exponents go by repeated squaring: 3 to the 5th takes 3, squares the base to 9 and 81,
  // and gives 3 * 81 = 243.
  if (scale == std::trunc(scale) && std::fabs(scale) <= 1 << 30) {
    long long k = static_cast<long long>(std::fabs(scale));
    double result = 1.0;
    double base = n;
    while (k > 0) {
      if (k & 1) result *= base;
      base *= base;
      k >>= 1;
    }
    return scale < 0 ? 1.0 / result : result;
  }
  return std::pow(n, scale);
}

void TAgent::CalcPrice(int prodCost, double scale) {
  const double n = Customers;
  const double p = ScalePower(n, scale);
  // With 4 customers, scale 1.5 and cost 100, p is 8 and the price 50; at scale 1 the price stays
  // at the cost.
  Price = (n / p) * prodCost;
}

TColor RainbowColor(long long a) {
  if (a <= 255) return platform::RGB(255, static_cast<unsigned>(a), 0);
  if (a <= 510) return platform::RGB(static_cast<unsigned>(510 - a), 255, 0);
  if (a <= 765) return platform::RGB(0, 255, static_cast<unsigned>(a - 510));
  if (a <= 1020) return platform::RGB(0, static_cast<unsigned>(1020 - a), 255);
  return platform::RGB(static_cast<unsigned>(a - 1020), 0, 255);
}

void MakeColorList(int n, colList& list) {
  list.assign(static_cast<std::size_t>(n > 0 ? n : 0), platform::clBlack);
  // With one market there is no spacing to speak of: it is the first colour, red.
  const double spacing = n > 1 ? 1275.0 / (n - 1) : 0.0;
  // Six markets are 255 apart: red, yellow, green, cyan, blue, magenta.
  for (int i = 0; i < n; ++i) {
    list[static_cast<std::size_t>(i)] = RainbowColor(platform::Round(i * spacing));
  }
}
