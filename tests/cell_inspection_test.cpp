/*
 * Checks the cell and market inspector against the running window it describes. Each test sets up
 * a world through World, usually ticks it, and compares what the inspector reports with the drawn
 * pixels, with the choices of the next tick or with outlines worked out by hand. The fixture fixes
 * the decimal separator, because parameters pass through label texts.
 */
#include "cell_inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "cell.h"
#include "facsSteer.h"
#include "market_choice.h"
#include "run_settings.h"
#include "text.h"

namespace {

// A refused setup is recorded as a failure with its message; the null plate is still returned.
std::unique_ptr<TMovePlate> World(const TRunSettings& scenario) {
  std::string message;
  auto plate = SetUpRun(scenario, message);
  EXPECT_TRUE(plate) << message;
  return plate;
}

class CellInspection : public testing::Test {
 protected:
  // The separator is shared by the whole process, so it is put back after each test.
  void SetUp() override {
    Saved = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
  }
  void TearDown() override { platform::SetDecimalSeparator(Saved); }
  char Saved = '.';
};

TEST_F(CellInspection, EveryPixelOfTheGridShowsTheCellFoundThereOrItsOutline) {
  // The picture's 101 by 77 pixels are not a multiple of most of these sizes, so the grid's edges
  // are tested as well as its inside.
  for (const char* size : {"1", "2", "5", "6", "13"}) {
    TRunSettings scenario;
    scenario.CellSize.Text = size;
    scenario.Markets.Text = "25";
    scenario.Width = 101;
    scenario.Height = 77;
    auto plate = World(scenario);
    for (int t = 0; t < 3; ++t) plate->Timer1Timer();
    const platform::TSurface& frame = plate->BackBitmap->Data();
    int checked = 0;
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.Width(); ++x) {
        if (MarketDiscAt(*plate, x, y) >= 0) continue;  // a disc lies on top
        const auto place = CellAt(*plate, x, y);
        const platform::TColor shown = frame.Pixel(x, y);
        if (!place) {  // background: the bitmap's white or the tick's green
          EXPECT_TRUE(shown == platform::clGreen || shown == platform::clWhite)
              << size << " at " << x << "," << y;
          continue;
        }
        const TCell& cell = plate->Cells[place->Row][place->Col];
        // Black is accepted in every cell because outlines are black; the fill must be the colour
        // of the very cell that CellAt found.
        EXPECT_TRUE(shown == platform::clBlack ||
                    shown == static_cast<platform::TColor>(cell.FillColor))
            << size << " at " << x << "," << y;
        ++checked;
      }
    }
    // Guards against passing without a comparison: more than 3888 of the 7777 pixels must have
    // been matched with a cell.
    EXPECT_GT(checked, 101 * 77 / 2) << size;
  }
}

TEST_F(CellInspection, TheTotalShownIsTheCostTheChoiceStepCompares) {
  // For every market in turn, the cell's total as the inspector works it out;
  // the next tick must choose the first market with the lowest of them.
  TRunSettings scenario;
  scenario.Markets.Text = "12";
  scenario.CellSize.Text = "9";
  scenario.Params.Scale = 1.07;
  scenario.Params.TravelRate = 0.37;
  auto plate = World(scenario);
  // Each round makes two ticks: the first settles the prices, the second must choose by them. The
  // prediction therefore has to be made in between.
  for (int t = 0; t < 4; ++t) {
    plate->Timer1Timer();
    std::vector<int> expected;
    for (auto& row : plate->Cells) {
      for (TCell& cell : row) {
        const TGridPlace place{cell.ReihPosY, cell.SpaltPosX};
        const TCellInfo now = InspectCell(*plate, place);
        const TAgent& market = (*plate->Markets)[cell.MarketIndex];
        EXPECT_EQ(now.Market, cell.MarketIndex);
        EXPECT_EQ(now.Price, market.Price);
        EXPECT_EQ(now.Distance, RoundedDistance(market.PositionX - cell.PositionX,
                                                market.PositionY - cell.PositionY));

        // InspectCell prices the market the cell holds, so each market is put into the cell in
        // turn. The held one is restored afterwards, or the next tick would start from a changed
        // world.
        const int held = cell.MarketIndex;
        // Starting at the limit and asking for strictly less mirrors the choice step: a tie stays
        // with the lower index, and with no total under the limit the cell keeps its market.
        double best = kNoMarketCost;
        int cheapest = held;
        for (int k = 0; k < plate->Markets->Count(); ++k) {
          cell.MarketIndex = k;
          const double total = InspectCell(*plate, place).Total;
          if (total < best) best = total, cheapest = k;
        }
        cell.MarketIndex = held;
        expected.push_back(cheapest);
      }
    }
    plate->Timer1Timer();
    // Walks rows and columns in the order in which expected was filled.
    std::size_t c = 0;
    for (const auto& row : plate->Cells)
      for (const TCell& cell : row) ASSERT_EQ(cell.MarketIndex, expected[c++]) << "tick " << t;
  }
}

TEST_F(CellInspection, AMarketsOutlineRunsAlongItsAreasEdge) {
  // Three by three cells of size 6 (squares of 8 overlapping by 2): column
  // stretches start at -1, 5 and 11, the last ends at 19.
  TRunSettings scenario;
  scenario.Markets.Text = "2";
  scenario.Width = 18;
  scenario.Height = 18;
  auto plate = World(scenario);
  ASSERT_EQ(plate->ColCount, 3);
  // Overwrites the choices by hand: market 1 gets the centre cell, market 0 the ring of eight
  // around it.
  for (auto& row : plate->Cells)
    for (TCell& cell : row) cell.MarketIndex = cell.ReihPosY == 1 && cell.SpaltPosX == 1 ? 1 : 0;
  // The order of the edges is not part of what is tested, so both sides are compared sorted.
  const auto sorted = [](std::vector<TEdge> edges) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const TEdge& e : edges) out.emplace_back(e.X1, e.Y1, e.X2, e.Y2);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(sorted(MarketOutline(*plate, 1)),
            (std::vector<std::tuple<int, int, int, int>>{
                {5, 5, 5, 11}, {5, 5, 11, 5}, {5, 11, 11, 11}, {11, 5, 11, 11}}));
  const auto ring = MarketOutline(*plate, 0);
  EXPECT_EQ(ring.size(), 16u);  // twelve around the grid, four around the hole
  std::set<int> xs;
  for (const TEdge& e : ring) xs.insert(e.X1), xs.insert(e.X2);
  EXPECT_EQ(xs, (std::set<int>{-1, 5, 11, 19}));
  // No cell holds market 5, so there is no edge to report.
  EXPECT_TRUE(MarketOutline(*plate, 5).empty());
}

TEST_F(CellInspection, DiscsAreFoundWhereMarketsWithCustomersAreDrawn) {
  TRunSettings scenario;
  auto plate = World(scenario);
  plate->Timer1Timer();
  const platform::TSurface& frame = plate->BackBitmap->Data();
  for (int k = 0; k < plate->Markets->Count(); ++k) {
    const TMarketInfo market = InspectMarket(*plate, k);
    EXPECT_EQ(market.Customers, (*plate->Markets)[k].Customers);
    // The customer count starts at one, so the number of cells is one less.
    EXPECT_EQ(market.Cells, market.Customers - 1);
    EXPECT_EQ(market.Price, (*plate->Markets)[k].Price);
    const int found = MarketDiscAt(*plate, market.X, market.Y);
    if (market.Customers > 1) {
      EXPECT_EQ(found, k);
      EXPECT_EQ(frame.Pixel(market.X, market.Y), market.Color);
    } else {
      // Another market's disc may cover this spot, so the test asks for "not k" rather than for
      // -1.
      EXPECT_NE(found, k);
    }
  }
  EXPECT_EQ(MarketDiscAt(*plate, -50, -50), -1);
  EXPECT_FALSE(CellAt(*plate, -50, 3));
  EXPECT_FALSE(CellAt(*plate, 3, 500));
}

}  // namespace
