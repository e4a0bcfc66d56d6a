/*
 * Pins the exact text of the CSV headers and rows, line ends included.
 */
#include "run_csv.h"

#include <gtest/gtest.h>

namespace {

TEST(RunCsv, MarketRowsCarryThePrefixAndShortestPrices) {
  std::string rows;
  // The market column is the row's place in this array, and 1e-7 prints with a two-digit exponent.
  const TMarketRow markets[] = {{0, 12, 40, 63.03}, {403, 0, 0, 1e-7}};
  AppendMarketRows(rows, "p,", 9, markets);
  EXPECT_EQ(TicksHeader("p,", false), "p,tick,market,x,y,cells,price\n");
  EXPECT_EQ(TicksHeader("", true), "tick,active_markets,largest_share,hhi,mean_price\n");
  EXPECT_EQ(rows, "p,9,0,0,12,40,63.03\np,9,1,403,0,0,1e-07\n");
}

TEST(RunCsv, CellRowsGoRowByRow) {
  std::string rows = CellsHeader("");
  AppendCellRow(rows, "", 0, 1, 5);
  EXPECT_EQ(rows, "row,col,market\n0,1,5\n");
}

}  // namespace
