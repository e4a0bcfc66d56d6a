/*
 * Records the prices and cell counts of all markets after each tick and compares them with copies
 * taken from the world itself. The other tests cover how the points per market shrink as the
 * markets grow in number, and how recording a world with a different number of markets drops what
 * was held.
 */
#include "market_history.h"

#include <gtest/gtest.h>

#include "run_settings.h"

namespace {

TRunWorld World(const char* markets, const char* cellSize) {
  TRunSettings scenario;
  scenario.Markets.Text = markets;
  scenario.CellSize.Text = cellSize;
  scenario.Params.Scale = 1.1;
  TResult<TRunWorld> run = SetUpWorld(scenario);
  EXPECT_TRUE(run) << run.Message;
  return std::move(*run.Value);
}

TEST(MarketHistory, HoldsEachMarketsPriceAndCellsTickByTickToTheBit) {
  TRunWorld run = World("10", "6");
  TMarketHistory history;
  std::vector<std::vector<double>> prices;
  std::vector<std::vector<int>> cells;
  for (int t = 0; t < 30; ++t) {
    run.Tick();
    history.Record(*run.World);
    prices.emplace_back();
    cells.emplace_back();
    // Copies the values straight from the world in the same tick as Record, so the later
    // comparison can ask for exact equality.
    for (const auto& m : run.World->Markets()) {
      prices.back().push_back(m->Price);
      cells.back().push_back(m->Customers - 1);
    }
  }
  ASSERT_EQ(history.MarketCount(), 10);
  ASSERT_EQ(history.Size(), 30u);  // few markets: a point per tick
  for (std::size_t t = 0; t < 30; ++t) {
    for (int k = 0; k < 10; ++k) {
      const TSeriesPoint price = history.Price(t, k);
      EXPECT_EQ(price.First, t);
      // A point of one tick has its lowest and highest value equal to that tick's price.
      EXPECT_EQ(price.Min, prices[t][static_cast<std::size_t>(k)]);
      EXPECT_EQ(price.Max, prices[t][static_cast<std::size_t>(k)]);
      EXPECT_EQ(history.Cells(t, k).Max, cells[t][static_cast<std::size_t>(k)]);
    }
  }
}

TEST(MarketHistory, PointsPerMarketShrinkSoTheWholeStaysWithinItsBudget) {
  const struct {
    int Markets;
    std::size_t Points;
  } cases[] = {{1, 4096}, {10, 4096}, {100, 4096}, {4464, 64}, {65535, 8}};
  for (const auto& c : cases) {
    TMarketHistory history;
    history.Reset(c.Markets);
    EXPECT_EQ(history.Capacity(), c.Points) << c.Markets;
    // Two values, price and cells, are held per market and point: 4464 markets with 64 points make
    // 571392 values, 65535 with 8 make 1048560.
    EXPECT_LE(history.Capacity() * 2 * static_cast<std::size_t>(c.Markets), TMarketHistory::kBudget)
        << c.Markets;
  }
}

TEST(MarketHistory, ARunWithAnotherMarketCountStartsAfresh) {
  TRunWorld run = World("10", "6");
  TMarketHistory history;
  run.Tick();
  history.Record(*run.World);
  TRunWorld other = World("3", "20");
  other.Tick();
  history.Record(*other.World);
  EXPECT_EQ(history.MarketCount(), 3);
  // Only the second world's tick is left; the point of the ten-market run is gone.
  EXPECT_EQ(history.Size(), 1u);
  EXPECT_EQ(history.Price(0, 2).Max, other.World->Markets()[2].Price);
}

}  // namespace
