/*
 * Draws markets, prices them by customer count and spreads rainbow colours over them. MarketPrice
 * holds the formula; CalcPrice applies it to one market, while TPriceTable remembers its results
 * per count until cost or scale changes. MakeColorList must have filled the shared colour list
 * before a market is drawn.
 */
#include "agenten.h"

#include <algorithm>
#include <cmath>

#include "bits.h"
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
  canvas.Ellipse(x - r - 2, y - r - 2, x + r + 2, y + r + 2);
  canvas.Brush.Color = FillColor;
  canvas.Ellipse(x - r, y - r, x + r, y + r);
}

double ScalePower(double n, double scale) {
  if (scale == std::trunc(scale) && std::fabs(scale) <= 1 << 30) {
    // Squares base once per bit of k: for n = 2 and scale 3, result goes 2, then 2 * 4 = 8. A
    // negative scale inverts the result at the end.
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

double MarketPrice(int customers, int prodCost, double scale) {
  const double n = customers;
  const double p = ScalePower(n, scale);
  // With 4 customers, scale 2 and cost 100 this is 4 / 16 * 100 = 25.
  return (n / p) * prodCost;
}

void TAgent::CalcPrice(int prodCost, double scale) {
  Price = MarketPrice(Customers, prodCost, scale);
}

void TPriceTable::Use(int prodCost, double scale) {
  // Comparing bits lets a NaN scale match itself; with == it would clear the table on every call.
  if (prodCost == ProdCost &&
      platform::BitCast<std::uint64_t>(scale) == platform::BitCast<std::uint64_t>(Scale))
    return;
  ProdCost = prodCost;
  Scale = scale;
  // Old values stay in Prices, but Price reads an entry only when its Known flag is set.
  std::fill(Known.begin(), Known.end(), std::uint8_t{0});
}

double TPriceTable::Add(int customers) {
  // Counts beyond any grid the program makes are simply worked out.
  constexpr int kMaxCount = 1 << 20;
  const double price = MarketPrice(customers, ProdCost, Scale);
  if (customers < 0 || customers >= kMaxCount) return price;
  const auto n = static_cast<std::size_t>(customers);
  // Both vectors grow together, since Price checks only the size of Known before indexing Prices.
  if (n >= Known.size()) {
    Known.resize(n + 1, 0);
    Prices.resize(n + 1);
  }
  Prices[n] = price;
  Known[n] = 1;
  return price;
}

// Each stretch of 255 moves one channel while the others hold: a = 300 gives (210, 255, 0).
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
  for (int i = 0; i < n; ++i) {
    list[static_cast<std::size_t>(i)] = RainbowColor(platform::Round(i * spacing));
  }
}
