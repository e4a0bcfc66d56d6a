#include "batch_csv.h"

#include <gtest/gtest.h>

#include <vector>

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
        SummaryCase{{{0, 0, 3, 80.0}, {5, 5, 1, 100.0}}, "3,2,0.75,0.625,85\n"},
        // A market without cells neither counts as active nor weighs in the
        // mean, whatever its price.
        SummaryCase{{{0, 0, 0, 1e9}, {5, 5, 4, 50.0}, {9, 9, 0, 100.0}}, "3,1,1,1,50\n"},
        // Equal thirds: each share 1/3.
        SummaryCase{{{0, 0, 1, 10.0}, {1, 1, 1, 20.0}, {2, 2, 1, 30.0}},
                    "3,3,0.3333333333333333,0.3333333333333333,20\n"},
        // A grid without cells (cell size of 808 and more): shares are missing.
        SummaryCase{{{0, 0, 0, 100.0}, {1, 1, 0, 100.0}}, "3,0,,,\n"}));

TEST(BatchCsv, SweepColumnsLeadEveryRow) {
  TSweepRun run;
  run.Index = 12;
  run.Markets = {"70000", 4464};
  run.CellSize = {"6", 6};
  run.Scale = 1.3;
  run.TravelRate = 0.002;
  run.ProdCost = -5;
  run.Seed = 4294967295u;
  const std::string prefix = SweepColumnsOf(run);
  EXPECT_EQ(prefix, "12,4464,6,1.3,0.002,-5,4294967295,");

  std::string rows;
  const TMarketRow markets[] = {{0, 12, 40, 63.03}, {403, 0, 0, 1e-7}};
  AppendMarketRows(rows, prefix, 9, markets);
  EXPECT_EQ(TicksHeader(SweepColumnsHeader(), false),
            "run,markets,cell_size,scale,travel_rate,prod_cost,seed,tick,market,x,y,cells,price\n");
  EXPECT_EQ(rows,
            "12,4464,6,1.3,0.002,-5,4294967295,9,0,0,12,40,63.03\n"
            "12,4464,6,1.3,0.002,-5,4294967295,9,1,403,0,0,1e-07\n");
}

}  // namespace
