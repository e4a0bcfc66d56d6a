/*
 * Compares what the inspection functions say about cells and markets with the drawn picture and
 * with the next tick's choices. Each test sets up a world from settings and ticks it. It then asks
 * CellAt, MarketDiscAt, InspectCell, InspectMarket or MarketOutline, and holds the answers against
 * pixels, the world's own fields or outlines worked out by hand.
 */
#include "cell_inspection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "bitmap.h"
#include "cell.h"
#include "market_choice.h"
#include "run_settings.h"
#include "text.h"

namespace {

// A run of the scenario, ticked as the window ticks it.
struct TInspected {
  // Owns the world and the parameters it is ticked with, so Tick and InspectCell work from the
  // same values.
  TRunWorld Run;
  TWorld& World() { return *Run.World; }
  void Tick() { Run.World->Tick(Run.Params); }
  // The picture the window shows after the last tick.
  std::unique_ptr<platform::TBitmap> Picture() {
    auto picture = std::make_unique<platform::TBitmap>(World().Def().Width, World().Def().Height);
    // Draws on a fresh bitmap, so pixels the world leaves alone keep the bitmap's own white.
    World().DrawPicture(picture->Canvas());
    return picture;
  }
};

TInspected World(const TRunSettings& scenario) {
  TResult<TRunWorld> run = SetUpWorld(scenario);
  EXPECT_TRUE(run) << run.Message;
  return {std::move(*run.Value)};
}

// The decimal separator is shared by the whole process, so it is fixed to a dot for the test and
// put back afterwards.
class CellInspection : public testing::Test {
 protected:
  void SetUp() override {
    Saved = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
  }
  void TearDown() override { platform::SetDecimalSeparator(Saved); }
  char Saved = '.';
};

TEST_F(CellInspection, EveryPixelOfTheGridShowsTheCellFoundThereOrItsOutline) {
  for (const char* size : {"1", "2", "5", "6", "13"}) {
    TRunSettings scenario;
    scenario.CellSize.Text = size;
    scenario.Markets.Text = "25";
    scenario.Width = 101;
    scenario.Height = 77;
    TInspected run = World(scenario);
    for (int t = 0; t < 3; ++t) run.Tick();
    const auto picture = run.Picture();
    const platform::TSurface& frame = picture->Data();
    int checked = 0;
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.Width(); ++x) {
        // Discs are drawn over the cells, so a pixel under one shows the market and says nothing
        // about the cell.
        if (MarketDiscAt(run.World(), x, y) >= 0) continue;  // a disc lies on top
        const auto place = CellAt(run.World(), x, y);
        const platform::TColor shown = frame.Pixel(x, y);
        if (!place) {  // background: the bitmap's white or the tick's green
          EXPECT_TRUE(shown == platform::clGreen || shown == platform::clWhite)
              << size << " at " << x << "," << y;
          continue;
        }
        const TCell& cell = run.World().Cells()[place->Row][place->Col];
        // Black is the cell's outline; a pixel inside must have the fill of the very cell that
        // CellAt names.
        EXPECT_TRUE(shown == platform::clBlack ||
                    shown == static_cast<platform::TColor>(cell.FillColor))
            << size << " at " << x << "," << y;
        ++checked;
      }
    }
    // More than 3888 of the 7777 pixels must have been compared with a cell, or skipped pixels
    // could let the test pass.
    EXPECT_GT(checked, 101 * 77 / 2) << size;
  }
}

TEST_F(CellInspection, TheTotalShownIsTheCostTheChoiceStepCompares) {
  // For every market in turn, the cell's total as the inspector works it out;
  // the next tick must choose the first market with the lowest of them.
  TInspected run = World({.Markets = {"12"},
                          .CellSize = {"9"},
                          .Params = {.Scale = 1.07, .TravelRate = 0.37, .ProdCost = 100}});
  for (int t = 0; t < 4; ++t) {
    run.Tick();
    std::vector<int> expected;
    // The cells are edited in place: each is lent to every market in turn to read the total it
    // would pay there, and then gets its own market back.
    for (auto& row : run.World().EditCells()) {
      for (TCell& cell : row) {
        const TGridPlace place{cell.ReihPosY, cell.SpaltPosX};
        const TCellInfo now = InspectCell(run.World(), run.Run.Params, place);
        const TAgent& market = run.World().Markets()[cell.MarketIndex];
        EXPECT_EQ(now.Market, cell.MarketIndex);
        EXPECT_EQ(now.Price, market.Price);
        EXPECT_EQ(now.Distance, RoundedDistance(market.PositionX - cell.PositionX,
                                                market.PositionY - cell.PositionY));

        const int held = cell.MarketIndex;
        double best = kNoMarketCost;
        int cheapest = held;
        for (int k = 0; k < run.World().Markets().Count(); ++k) {
          cell.MarketIndex = k;
          const double total = InspectCell(run.World(), run.Run.Params, place).Total;
          // Strictly less, so that among equal totals the lowest market index wins, as the tick
          // must choose.
          if (total < best) best = total, cheapest = k;
        }
        // Must be undone before the tick, which would otherwise start from the last market tried.
        cell.MarketIndex = held;
        expected.push_back(cheapest);
      }
    }
    run.Tick();
    std::size_t c = 0;
    for (const auto& row : run.World().Cells())
      for (const TCell& cell : row) ASSERT_EQ(cell.MarketIndex, expected[c++]) << "tick " << t;
  }
}

TEST_F(CellInspection, AMarketsOutlineRunsAlongItsAreasEdge) {
  // Three by three cells of size 6 (squares of 8 overlapping by 2): column
  // stretches start at -1, 5 and 11, the last ends at 19.
  TInspected run = World({.Markets = {"2"}, .Width = 18, .Height = 18});
  ASSERT_EQ(run.World().ColCount(), 3);
  // Gives the middle cell to market 1 and the eight around it to market 0, so one area is a single
  // square and the other a ring with a hole.
  for (auto& row : run.World().EditCells())
    for (TCell& cell : row) cell.MarketIndex = cell.ReihPosY == 1 && cell.SpaltPosX == 1 ? 1 : 0;
  const auto sorted = [](std::vector<TEdge> edges) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const TEdge& e : edges) out.emplace_back(e.X1, e.Y1, e.X2, e.Y2);
    std::sort(out.begin(), out.end());
    return out;
  };
  // The middle cell's stretch runs from 5 to 11, where the next one starts, which gives four
  // edges. They are sorted because their order is not part of the check.
  EXPECT_EQ(sorted(MarketOutline(run.World(), 1)),
            (std::vector<std::tuple<int, int, int, int>>{
                {5, 5, 5, 11}, {5, 5, 11, 5}, {5, 11, 11, 11}, {11, 5, 11, 11}}));
  const auto ring = MarketOutline(run.World(), 0);
  EXPECT_EQ(ring.size(), 16u);  // twelve around the grid, four around the hole
  std::set<int> xs;
  for (const TEdge& e : ring) xs.insert(e.X1), xs.insert(e.X2);
  EXPECT_EQ(xs, (std::set<int>{-1, 5, 11, 19}));
  // There are only markets 0 and 1; an index that owns no cell has no outline.
  EXPECT_TRUE(MarketOutline(run.World(), 5).empty());
}

TEST_F(CellInspection, DiscsAreFoundWhereMarketsWithCustomersAreDrawn) {
  TRunSettings scenario;
  TInspected run = World(scenario);
  run.Tick();
  const auto picture = run.Picture();
  const platform::TSurface& frame = picture->Data();
  for (int k = 0; k < run.World().Markets().Count(); ++k) {
    const TMarketInfo market = InspectMarket(run.World(), k);
    EXPECT_EQ(market.Customers, run.World().Markets()[k].Customers);
    // Customers is one more than the number of cells, so a market with Customers 1 has none and no
    // disc is drawn for it.
    EXPECT_EQ(market.Cells, market.Customers - 1);
    EXPECT_EQ(market.Price, run.World().Markets()[k].Price);
    const int found = MarketDiscAt(run.World(), market.X, market.Y);
    if (market.Customers > 1) {
      EXPECT_EQ(found, k);
      EXPECT_EQ(frame.Pixel(market.X, market.Y), market.Color);
    } else {
      // Another market's disc may cover this spot, so the result need not be -1.
      EXPECT_NE(found, k);
    }
  }
  EXPECT_EQ(MarketDiscAt(run.World(), -50, -50), -1);
  EXPECT_FALSE(CellAt(run.World(), -50, 3));
  EXPECT_FALSE(CellAt(run.World(), 3, 500));
}

}  // namespace
