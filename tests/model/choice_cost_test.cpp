#include "choice_cost.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Cost, IsPricePlusDistanceTimesRateEachRounded) {
  EXPECT_EQ(Cost(100.0, 12.0, 0.05), 100.6);
  // The travel is rounded before the price is added, never fused with it: 3
  // times 0.1 rounds to 0.30000000000000004 exactly, leaving nothing over.
  EXPECT_EQ(Cost(-0.30000000000000004, 3.0, 0.1), 0.0);
}

// A market takes the cell only with a strictly lower cost, below the give-up
// cost; met out of list order, an equal cost wins when it comes earlier.
TEST(Cost, ComparisonTiesGoToTheEarlierMarketAndGivingUpWinsItsTies) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TBestMarket none;
  const TBestMarket found{100.0, 5};
  const struct {
    const char* Name;
    double Cost;
    int Market;
    TBestMarket Best;
    bool InOrder;
    bool OutOfOrder;
  } cases[] = {
      {"cheaper", 99.0, 7, found, true, true},
      {"as cheap, later", 100.0, 7, found, false, false},
      {"as cheap, earlier", 100.0, 2, found, false, true},
      {"dearer, earlier", 101.0, 2, found, false, false},
      {"below the give-up cost", 214748363.0, 9, none, true, true},
      {"at the give-up cost", kNoMarketCost, 0, none, false, false},
      {"not a number", nan, 0, none, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Undercuts(c.Cost, c.Best), c.InOrder) << c.Name;
    EXPECT_EQ(UndercutsOutOfOrder(c.Cost, c.Market, c.Best), c.OutOfOrder) << c.Name;
  }
  EXPECT_FALSE(none.Found());
  EXPECT_TRUE(found.Found());
}

}  // namespace
