#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ranges>
#include <span>
#include <vector>

#include "bits.h"
#include "choice_cost.h"
#include "choice_space.h"

/// What a search learns, for one cell, of the markets it did not take: a
/// lower bound of every cost but the chosen market's and its equals' (the
/// markets at the same price and the same distance, later in the list, which
/// lose the tie to it as long as the prices stay), and whether it has equals.
/// A later step proves the cell's answer from it (TRecentSteps::Prove).
struct TRunnerUp {
  double Cost = std::numeric_limits<double>::infinity();
  bool Equals = false;
};

/// 1 for a number that is not finite (every bit of its exponent set), else 0:
/// or-ed over many prices without a branch.
inline std::uint64_t NotFinite(double value) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  return (platform::BitCast<std::uint64_t>(value) & kExponent) == kExponent ? 1 : 0;
}

/// A runner-up bound that proves nothing: the cell found no market.
constexpr double kNoRunnerUp = -std::numeric_limits<double>::infinity();
/// The runner-up bound of a cell without rivals: no cost is above it, and a
/// bound a little lower is still one.
constexpr double kNoRival = std::numeric_limits<double>::max();

/// What one choice step is decided on, and what it decides: the travel rate,
/// the markets' prices from the previous step, and each cell's market, which
/// holds the previous step's on the way in (a cell that finds no market below
/// kNoMarketCost keeps it) and the new one on the way out. With each cell's
/// market a search notes a bound of what the cell pays there (never less than
/// it pays), and its runner-up bound, in Paid, Runner and Equals.
struct TChoiceStep {
  double Rate = 0.0;               ///< travel cost per pixel
  std::span<const double> Prices;  ///< per market, in list order
  std::span<int> Choice;           ///< per cell: the market it buys from
  std::span<double> Paid;    ///< per cell: no less than its cost there; infinity if it gave up
  std::span<double> Runner;  ///< per cell: TRunnerUp::Cost, kNoRunnerUp if it gave up
  std::span<std::uint8_t> Equals;  ///< per cell: TRunnerUp::Equals

  /// The price of market `k`.
  double Price(int k) const { return Prices[static_cast<std::size_t>(k)]; }
  /// What a cell pays at market `k`, `distance` pixels away.
  double CostAt(int k, double distance) const { return Cost(Price(k), distance, Rate); }

  /// Cell `c` takes the market in `best`, with `runner` as its runner-up
  /// bound; when that is none, it keeps its market and is noted in `gaveUp`.
  void Take(std::size_t c, const TBestMarket& best, const TRunnerUp& runner,
            std::vector<int>& gaveUp) const {
    if (best.Found()) {
      Choice[c] = best.Market;
      Note(c, best.Cost, runner);
    } else {
      gaveUp.push_back(static_cast<int>(c));
      GaveUp(c);
    }
  }
  /// Notes that cell `c` pays no more than `paid` at the market it took, and
  /// its runner-up bound.
  void Note(std::size_t c, double paid, const TRunnerUp& runner) const {
    Paid[c] = paid;
    Runner[c] = std::min(runner.Cost, kNoRival);
    Equals[c] = runner.Equals ? 1 : 0;
  }
  /// Notes that cell `c` found no market.
  void GaveUp(std::size_t c) const {
    Paid[c] = std::numeric_limits<double>::infinity();
    Runner[c] = kNoRunnerUp;
    Equals[c] = 0;
  }
};

/// A search's cheapest market for a cell, and its runner-up bound, as the
/// markets are met: each met one goes into the bound unless it is the
/// cheapest or one of its equals.
class TCheapestSoFar {
 public:
  /// Starts from a bound for the markets the search never meets.
  explicit TCheapestSoFar(double unmet) { Runner.Cost = unmet; }

  /// Meets market `k` at `price`, `distance` pixels away, costing `cost`;
  /// `takes` says whether the cost rule lets it take the cell from the best.
  void Meet(int k, double price, double distance, double cost, bool takes) {
    const bool equal =
        Best.Found() && cost == Best.Cost && price == BestPrice && distance == BestDistance;
    if (takes) {
      // Of two equals the earlier one has the cell, the other its equal.
      if (equal) {
        Runner.Equals = true;
      } else {
        if (Best.Found()) Runner.Cost = std::min(Runner.Cost, Best.Cost);
        Runner.Equals = false;
      }
      Best = {cost, k};
      BestPrice = price;
      BestDistance = distance;
    } else if (equal) {
      Runner.Equals = true;
    } else {
      Runner.Cost = std::min(Runner.Cost, cost);
    }
  }

  TBestMarket Best;
  TRunnerUp Runner;

 private:
  double BestPrice = 0.0;
  double BestDistance = 0.0;
};

/// Cell `c` takes the cheapest of `markets` (indices in list order) by the
/// cost rule; `unmet` bounds the costs of the markets left out.
template <std::ranges::input_range Markets>
void TakeCheapest(const TChoicePlaces& places, const TChoiceStep& step, std::size_t c,
                  const Markets& markets, double unmet, std::vector<int>& gaveUp) {
  TCheapestSoFar best(unmet);
  for (const int k : markets) {
    const double distance = places.Distance(c, k);
    const double cost = step.CostAt(k, distance);
    best.Meet(k, step.Price(k), distance, cost, Undercuts(cost, best.Best));
  }
  step.Take(c, best.Best, best.Runner, gaveUp);
}

/// Per market, one more than the number of cells that chose it.
void CountCustomers(std::span<const int> choice, std::span<int> customers);
