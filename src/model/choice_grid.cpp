/*
 * Sorts the markets into square buckets and finds each cell's cheapest one by walking outward from
 * the cell's own bucket. Prepare lays out the buckets once for fixed places, PriceBuckets then has
 * to run again whenever prices change, and only after that can Search or SearchCell be called. The
 * searches leave the grid unchanged and write through the step's spans and `gaveUp`.
 */
#include "choice_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Rounds towards minus infinity for b > 0, since a cell may lie left of or above the box of
// markets. With b = 10, a = -1 gives -1, where plain division would give 0 and count the cell as
// inside the first bucket.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void TBucketGrid::Prepare(const TChoicePlaces& places, double spacing) {
  *this = {};
  if (places.Cells.empty() || places.Markets.size() < places.Cells.size()) return;
  const TBox m = BoundingBox(places.Markets);
  X0 = m.X0;
  Y0 = m.Y0;
  Side = std::max(1, static_cast<int>(std::lround(spacing)));
  // The last column counts too: markets from x = 5 to 25 at Side 10 need 20 / 10 + 1 = 3 columns.
  Cols = (m.X1 - m.X0) / Side + 1;
  Rows = (m.Y1 - m.Y0) / Side + 1;
  const auto bucketOf = [&](TPoint p) {
    return static_cast<std::size_t>((p.Y - Y0) / Side) * static_cast<std::size_t>(Cols) +
           static_cast<std::size_t>((p.X - X0) / Side);
  };
  Start.assign(static_cast<std::size_t>(Cols) * Rows + 1, 0);
  // Counts go one entry late so that the running sum yields beginnings: buckets holding 2, 0 and 1
  // markets give 0, 2, 2, 3.
  for (const TPoint p : places.Markets) ++Start[bucketOf(p) + 1];
  std::partial_sum(Start.begin(), Start.end(), Start.begin());
  Market.resize(places.Markets.size());
  std::vector<int> next(Start.begin(), Start.end() - 1);
  for (std::size_t k = 0; k < places.Markets.size(); ++k)
    Market[static_cast<std::size_t>(next[bucketOf(places.Markets[k])]++)] = static_cast<int>(k);
}

// Needs Ready(): on an empty Start the size minus one would wrap around. A bucket without markets
// stays at infinity, so no search enters it.
void TBucketGrid::PriceBuckets(std::span<const double> prices) {
  BucketPrice.assign(Start.size() - 1, std::numeric_limits<double>::infinity());
  for (std::size_t b = 0; b + 1 < Start.size(); ++b)
    for (int i = Start[b]; i < Start[b + 1]; ++i)
      BucketPrice[b] = std::min(
          BucketPrice[b], prices[static_cast<std::size_t>(Market[static_cast<std::size_t>(i)])]);
}

// Every bucket of ring r lies at least (r - 1) * Side + 1 pixels away along
// one axis, so the search ends with the first ring whose cheapest possible
// cost is above the best found. Within rings the order differs from list
// order, so the comparison is the one for markets met out of order.
void TBucketGrid::Search(const TChoicePlaces& places, const TChoiceStep& step, double lowestPrice,
                         std::size_t first, std::size_t last, std::vector<int>& gaveUp) const {
  // Ascending cells keep `gaveUp` ascending, as TRecentSteps needs when it copies the stretches
  // between its entries.
  for (std::size_t c = first; c < last; ++c) SearchCell(places, step, lowestPrice, c, gaveUp);
}

void TBucketGrid::SearchCell(const TChoicePlaces& places, const TChoiceStep& step,
                             double lowestPrice, std::size_t c, std::vector<int>& gaveUp) const {
  const int side = Side;
  {
    const TPoint cell = places.Cells[c];
    const int bx = FloorDiv(cell.X - X0, side);
    const int by = FloorDiv(cell.Y - Y0, side);
    // Buckets and markets skipped, and rings not visited, go into the
    // runner-up bound by the lowest cost they could have.
    TCheapestSoFar best(std::numeric_limits<double>::infinity());
    double skipped = std::numeric_limits<double>::infinity();
    const auto visit = [&](int x, int y) {
      const std::size_t b = static_cast<std::size_t>(y) * static_cast<std::size_t>(Cols) +
                            static_cast<std::size_t>(x);
      // An equal price still passes, here and in the tests below, because a market earlier in the
      // list can take the cell at the same cost.
      if (!(BucketPrice[b] <= best.Best.Cost)) {
        skipped = std::min(skipped, BucketPrice[b]);
        return;
      }
      const TBox box{X0 + x * side, Y0 + y * side, X0 + x * side + side - 1,
                     Y0 + y * side + side - 1};
      const double nearest = Cost(BucketPrice[b], places.Roots.Root(NearSq(box, cell)), step.Rate);
      if (!(nearest <= best.Best.Cost)) {
        skipped = std::min(skipped, nearest);
        return;
      }
      for (int i = Start[b]; i < Start[b + 1]; ++i) {
        const int k = Market[static_cast<std::size_t>(i)];
        const double price = step.Price(k);
        if (!(price <= best.Best.Cost)) {
          skipped = std::min(skipped, price);
          continue;
        }
        const double distance = places.Distance(c, k);
        const double cost = step.CostAt(k, distance);
        best.Meet(k, price, distance, cost, UndercutsOutOfOrder(cost, k, best.Best));
      }
    };
    for (int r = 0;; ++r) {
      if (r > 0) {
        // Rings from here on hold no bucket, or none cheap enough.
        if (bx - (r - 1) <= 0 && bx + (r - 1) >= Cols - 1 && by - (r - 1) <= 0 &&
            by + (r - 1) >= Rows - 1)
          break;
        // With side 10, a cell at offset 9 of its bucket is 11 pixels from ring 2, which begins at
        // offset 20: (2 - 1) * 10 + 1.
        const double ring = Cost(lowestPrice, (r - 1) * side + 1, step.Rate);
        if (ring > best.Best.Cost) {
          skipped = std::min(skipped, ring);
          break;
        }
      }
      for (int y = std::max(by - r, 0); y <= std::min(by + r, Rows - 1); ++y) {
        // Top and bottom rows are walked whole, the rows between only at their two ends, so no
        // bucket is met twice.
        if (y == by - r || y == by + r) {
          for (int x = std::max(bx - r, 0); x <= std::min(bx + r, Cols - 1); ++x) visit(x, y);
        } else {
          if (bx - r >= 0 && bx - r < Cols) visit(bx - r, y);
          if (bx + r >= 0 && bx + r < Cols) visit(bx + r, y);
        }
      }
    }
    // Without this the bound could exceed the cost of a market never measured, and
    // TRecentSteps::Prove would keep an answer that no longer holds.
    best.Runner.Cost = std::min(best.Runner.Cost, skipped);
    step.Take(c, best.Best, best.Runner, gaveUp);
  }
}
