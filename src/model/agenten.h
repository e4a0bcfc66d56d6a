#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "color.h"
#include "power.h"

/// One colour per market, indexed like the market list.
using colList = std::vector<platform::TColor>;

/// What every drawn shape of the model has: position, size, colour, and the
/// market's economic state.
class TBaseShape {
 public:
  /// Markets are owned through their base; the destructor is virtual as the
  /// model's is.
  virtual ~TBaseShape() = default;

  /// Sets the brush to the shape's colour and a one-pixel pen.
  virtual void Draw(platform::TCanvas& canvas);

  /// One more than the cells that chose this market in the latest step.
  int Customers = 1;
  /// Unit price the market asks.
  double Price = 0.0;
  /// Place of the market in pixels of the drawing area: x.
  int PositionX = 0;
  /// Place of the market: y.
  int PositionY = 0;
  /// Radius of the inner disc.
  int Radius = 3;
  /// Kept because the model defines it: a drift drawn at creation (-1, 0 or
  /// +1), whose draw the generator's sequence counts on; markets never move.
  double StepX = 0.0;
  /// Kept because the model defines it, as StepX.
  double StepY = 0.0;
  /// The market's colour; black until it is first drawn.
  platform::TColor FillColor = platform::clBlack;
  /// Index in the market list and in the colour list.
  int ColIndex = 0;
};

/// A market: a seller the cells choose between.
class TAgent : public TBaseShape {
 public:
  /// The market takes its colour from `colors` at ColIndex when drawn.
  explicit TAgent(const colList& colors) : Colors(&colors) {}

  /// A disc in the market's colour inside a red ring two pixels wide, both
  /// outlined in green. Drawing is what gives a market its colour.
  void Draw(platform::TCanvas& canvas) override;

  /// Price = ProdCost * n / n^Scale with n = Customers.
  void CalcPrice(int prodCost, double scale);

 private:
  const colList* Colors;
};

/// A count n raised to `scale`: for a whole-numbered scale n * n * ... * n
/// from the left (the reciprocal of that for a negative one), otherwise the
/// correctly rounded power, the same on every build (RoundedPower).
double ScalePower(int n, double scale);

/// For the benchmark alone: the C library's pow where the scale is not whole,
/// the baseline the program's power is measured against. Off by default.
void UseLibraryPowForBenchmark(bool use);

/// What CalcPrice sets for a market with `customers`.
double MarketPrice(int customers, int prodCost, double scale);

/// MarketPrice by customer count, each count worked out once for as long as
/// the product cost and scale stay the same: however many markets there are,
/// only a few counts occur.
class TPriceTable {
 public:
  /// The product cost and scale of the prices to come; a change forgets the
  /// prices worked out so far.
  void Use(int prodCost, double scale);
  /// MarketPrice for `customers` at the product cost and scale in use.
  double Price(int customers) {
    const auto n = static_cast<std::size_t>(customers);
    if (customers >= 0 && n < Known.size() && Known[n]) return Prices[n];
    return Add(customers);
  }

 private:
  double Add(int customers);

  int ProdCost = 0;
  double Scale = 0.0;
  std::vector<double> Prices;       ///< by customer count
  std::vector<std::uint8_t> Known;  ///< whether Prices holds that count yet
  /// log n by count from 2 (Hi = 0 until worked out), kept as the scale
  /// moves: a new scale then costs little more than an exponential a count.
  std::vector<TCountLog> Logs;
};

/// The rainbow colour for position a (0..1275) along red, yellow, green, cyan,
/// blue, magenta.
platform::TColor RainbowColor(long long a);

/// Resizes `list` to n entries spread evenly over the rainbow, from pure red
/// (first) to pure magenta (last). A single market is red.
void MakeColorList(int n, colList& list);
