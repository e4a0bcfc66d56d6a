#include "agenten.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.h"
#include "power.h"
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

namespace {

std::atomic<bool> LibraryPow{false};

// n^scale, with n's log where the caller keeps it.
double Power(int n, double scale, const TCountLog* log) {
  if (scale == std::trunc(scale)) {  // whole, or infinite
    // n * n * ... * n from the left, as the price rule has it. Once the
    // product is 0, infinite or no longer moves, no further factor changes
    // it; the sign is that of n to the count's parity.
    const double factor = std::fabs(static_cast<double>(n));
    const double count = std::fabs(scale);
    double product = 1.0;
    for (double done = 0; done < count; ++done) {
      const double next = product * factor;
      const bool stays = next == product || next == 0 || next > DBL_MAX || next != next;
      product = next;
      if (stays) break;
    }
    if (n < 0 && count < 0x1p53 && static_cast<std::int64_t>(count) % 2 == 1) product = -product;
    return scale < 0 ? 1.0 / product : product;
  }
  if (n == 1) return 1.0;
  if (n == 0) return scale > 0 ? 0.0 : std::numeric_limits<double>::infinity();
  if (n < 0 || scale != scale) return std::numeric_limits<double>::quiet_NaN();
  if (LibraryPow.load(std::memory_order_relaxed)) return std::pow(static_cast<double>(n), scale);
  return log ? RoundedPower(n, scale, *log) : RoundedPower(n, scale, CountLog(n));
}

double PriceOf(int customers, int prodCost, double power) {
  return (static_cast<double>(customers) / power) * prodCost;
}

}  // namespace

double ScalePower(int n, double scale) { return Power(n, scale, nullptr); }

void UseLibraryPowForBenchmark(bool use) { LibraryPow.store(use, std::memory_order_relaxed); }

double MarketPrice(int customers, int prodCost, double scale) {
  return PriceOf(customers, prodCost, ScalePower(customers, scale));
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
  if (customers < 2 || customers >= kMaxCount) return MarketPrice(customers, ProdCost, Scale);
  const auto n = static_cast<std::size_t>(customers);
  if (n >= Known.size()) {
    Known.resize(n + 1, 0);
    Prices.resize(n + 1);
    Logs.resize(n + 1);
  }
  if (Logs[n].Hi == 0) Logs[n] = CountLog(customers);  // log n > 0 for n >= 2
  const double price = PriceOf(customers, ProdCost, Power(customers, Scale, &Logs[n]));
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
