#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "choice_space.h"
#include "choice_step.h"

/// The choice step by square buckets of markets, for worlds with at least as
/// many markets as cells and cheap markets everywhere. Each cell visits the
/// buckets in rings around its own, skips a bucket whose cheapest price at its
/// nearest distance costs more than the best found, and stops at the first
/// ring that cannot hold anything cheaper. Sound for finite prices and a
/// finite rate that is not negative.
class TBucketGrid {
 public:
  /// Sorts the markets into buckets `spacing` pixels wide (rounded, at least
  /// 1), when there are at least as many markets as cells; otherwise the grid
  /// stays empty.
  void Prepare(const TChoicePlaces& places, double spacing);

  /// Whether Prepare made buckets.
  bool Ready() const { return !Start.empty(); }

  /// Works out each bucket's cheapest price: once per search, before the
  /// search.
  void PriceBuckets(std::span<const double> prices);

  /// Chooses for cells [first, last), noting their runner-up bounds, and
  /// appends those that find no market below kNoMarketCost to `gaveUp`.
  /// `lowestPrice` is the lowest of all prices.
  void Search(const TChoicePlaces& places, const TChoiceStep& step, double lowestPrice,
              std::size_t first, std::size_t last, std::vector<int>& gaveUp) const;
  /// The same for cell `c` alone.
  void SearchCell(const TChoicePlaces& places, const TChoiceStep& step, double lowestPrice,
                  std::size_t c, std::vector<int>& gaveUp) const;

 private:
  int X0 = 0, Y0 = 0, Side = 1, Cols = 0, Rows = 0;
  std::vector<int> Start;   ///< where each bucket's markets begin in Market; one more at the end
  std::vector<int> Market;  ///< market indices, bucket by bucket, row by row, ascending within each
  std::vector<double> BucketPrice;  ///< per bucket, as PriceBuckets left it
};
