#include "market_stats.h"

#include <gtest/gtest.h>

#include <vector>

#include "run_csv.h"
#include "run_settings.h"

namespace {

struct SummaryCase {
  std::vector<TMarketRow> Markets;
  const char* Row;  // the summary row of tick 3
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.Row; }

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, SharesConcentrationAndCellWeightedPrice) {
  std::string row;
  AppendSummaryRow(row, "", 3, Summarize(GetParam().Markets));
  EXPECT_EQ(row, GetParam().Row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(
        // 3 of 4 cells and 1 of 4: HHI 9/16 + 1/16; mean (3*80 + 1*100) / 4.
        SummaryCase{{{0, 0, 3, 80.0}, {5, 5, 1, 100.0}}, "3,2,0.75,0.625,85.0\n"},
        // A market without cells neither counts as active nor weighs in the
        // mean, whatever its price.
        SummaryCase{{{0, 0, 0, 1e9}, {5, 5, 4, 50.0}, {9, 9, 0, 100.0}}, "3,1,1.0,1.0,50.0\n"},
        // Equal thirds (a tie for the largest): each share 1/3.
        SummaryCase{{{0, 0, 1, 10.0}, {1, 1, 1, 20.0}, {2, 2, 1, 30.0}},
                    "3,3,0.3333333333333333,0.3333333333333333,20.0\n"},
        // One market holds every cell.
        SummaryCase{{{7, 7, 5, 42.5}}, "3,1,1.0,1.0,42.5\n"},
        // A grid without cells (cell size of 808 and more): shares are missing.
        SummaryCase{{{0, 0, 0, 100.0}, {1, 1, 0, 100.0}}, "3,0,,,\n"}));

TEST(MarketStats, LargestMarketsComeFirstTiesByIndexWithoutEmptyOnes) {
  const std::vector<TMarketRow> markets = {{0, 0, 2, 1.0}, {0, 0, 0, 1.0}, {0, 0, 5, 1.0},
                                           {0, 0, 2, 1.0}, {0, 0, 9, 1.0}, {0, 0, 0, 1.0}};
  const struct {
    std::size_t Count;
    std::vector<int> Largest;
  } cases[] = {{10, {4, 2, 0, 3}}, {3, {4, 2, 0}}, {1, {4}}, {0, {}}};
  for (const auto& c : cases) EXPECT_EQ(LargestMarkets(markets, c.Count), c.Largest) << c.Count;
  EXPECT_TRUE(LargestMarkets(std::vector<TMarketRow>(3), 5).empty());  // no cells anywhere
}

TEST(MarketStats, RowsOfARunAreItsMarketsInListOrder) {
  const TResult<TRunWorld> run = SetUpWorld({.Markets = {"3"}, .CellSize = {"101"}});
  ASSERT_TRUE(run) << run.Message;
  TWorld& world = *run.Value->World;
  world.Tick(run.Value->Params);
  std::vector<TMarketRow> rows;
  MarketRowsOf(world, rows);
  ASSERT_EQ(rows.size(), 3u);
  int cells = 0;
  for (int k = 0; k < 3; ++k) {
    const TAgent& market = world.Markets()[k];
    EXPECT_EQ(rows[k].X, market.PositionX);
    EXPECT_EQ(rows[k].Y, market.PositionY);
    EXPECT_EQ(rows[k].Cells, market.Customers - 1);
    EXPECT_EQ(rows[k].Price, market.Price);
    cells += rows[k].Cells;
  }
  EXPECT_EQ(cells, world.RowCount() * world.ColCount());
}

}  // namespace
