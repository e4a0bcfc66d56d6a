#include "batch_csv.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BatchCsv, SweepColumnsLeadEveryRow) {
  TSweepRun run;
  run.Index = 12;
  run.Settings.Markets = {"70000", 4464};
  run.Settings.CellSize = {"6", 6};
  run.Settings.Params = {.Scale = 1.3, .TravelRate = 0.002, .ProdCost = -5};
  run.Settings.Seed = 4294967295u;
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

TEST(BatchCsv, ANumberThatIsNoneReadsAsMissingInROrPandas) {
  std::string row;
  AppendCsvRow(row, "", 1, std::numeric_limits<double>::quiet_NaN(),
               -std::numeric_limits<double>::quiet_NaN(), 0.5);
  EXPECT_EQ(row, "1,NaN,NaN,0.5\n");
}

}  // namespace
