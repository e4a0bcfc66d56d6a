/*
 * Tests the window from its creation to its teardown, then the choice step by itself. The fixture
 * runs the creation handler, which makes the first setup, and drives the world through the timer
 * as the program would. The later tests build their own plate or use SetUpRun, since they need
 * other settings before the first setup. What they share is the rule that a setup takes effect
 * whole or not at all, and that ticks read the labels.
 */
#include "facsSteer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "market_choice.h"
#include "run_settings.h"
#include "text.h"

namespace {

using Positions = std::vector<std::pair<int, int>>;

// Copies the positions, so a list taken earlier can be compared after the world has been replaced.
Positions MarketPositions(const TMovePlate& plate) {
  Positions out;
  for (const auto& m : *plate.Markets) out.emplace_back(m->PositionX, m->PositionY);
  return out;
}

/// A window that has gone through its creation handler, as at program start.
class StartedPlate : public ::testing::Test {
 protected:
  // The separator must be set before FormCreate, which writes the labels with it.
  void SetUp() override {
    SavedSeparator = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
    Plate.FormCreate();
  }
  void TearDown() override { platform::SetDecimalSeparator(SavedSeparator); }

  // Goes through the timer and not straight to the handler, so a disabled timer delivers nothing.
  // The stop test relies on that.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) Plate.Timer1.Fire();
  }
  // Reads the picture on display, which a tick fills, and not the back bitmap.
  platform::TColor Shown(int x, int y) const {
    return Plate.DisplayImage->Picture.Data().Pixel(x, y);
  }

  TMovePlate Plate;
  char SavedSeparator = '.';
};

TEST_F(StartedPlate, StartsWithTheDefaultSettingsAndTheFixedFirstLayout) {
  EXPECT_EQ(Plate.WindowState(), platform::TWindowState::wsMaximized);
  EXPECT_EQ(Plate.Lbl_ProdKost.Caption(), "100");
  EXPECT_EQ(Plate.Lbl_FahrtKost.Caption(), "0.05");
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1");
  EXPECT_EQ(Plate.Edit_anzAg.Text(), "10");
  EXPECT_EQ(Plate.Edit_size.Text(), "6");
  // The label keeps its initial text until the first tick writes a number.
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "lbl_Steps");
  EXPECT_TRUE(Plate.Timer1.Enabled());
  EXPECT_EQ(Plate.Timer1.Interval, 1);
  EXPECT_EQ(Plate.MarketCount, 10);
  EXPECT_EQ(Plate.CellSize, 6);
  // Pins the generator's start and the order in which a setup draws from it: one more draw before
  // or between the markets would move them.
  EXPECT_EQ(MarketPositions(Plate), (Positions{{0, 12},
                                               {110, 271},
                                               {150, 171},
                                               {28, 339},
                                               {370, 148},
                                               {281, 341},
                                               {65, 133},
                                               {333, 112},
                                               {353, 116},
                                               {198, 358}}));
  for (const auto& m : *Plate.Markets) {
    // A market starts with one customer and no cell. At scale 1 that leaves the price at the
    // product costs of 100.
    EXPECT_EQ(m->Customers, 1);
    EXPECT_EQ(m->Price, 100.0);
    EXPECT_EQ(m->Radius, 3);
    EXPECT_EQ(m->FillColor, platform::clBlack);
    EXPECT_GE(m->StepX, -1.0);
    EXPECT_LE(m->StepX, 1.0);
  }
  EXPECT_EQ(Plate.DisplayImage->Parent(), &Plate.ZeichenPanel);
  EXPECT_FALSE(Plate.DisplayImage->Enabled());
}

TEST_F(StartedPlate, ASecondSetupPlacesTheMarketsElsewhere) {
  const Positions first = MarketPositions(Plate);
  Plate.B_setupClick();
  const Positions second = MarketPositions(Plate);
  ASSERT_EQ(second.size(), 10u);
  // The generator runs on from the first setup instead of starting again, so the layouts differ.
  EXPECT_NE(first, second);
  for (const auto& [x, y] : second) {
    EXPECT_TRUE(x >= 0 && x < 404 && y >= 0 && y < 404);
  }
}

TEST_F(StartedPlate, StepLabelCountsFromZeroAndASetupRestartsTheCount) {
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    Tick();
    shown.push_back(Plate.lbl_Steps.Caption());
  }
  // The label shows the count as it was before the tick: after three ticks it reads 2, while
  // StepCount is 3.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "2"}));
  Plate.B_setupClick();
  EXPECT_EQ(Plate.StepCount, 0u);
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");  // the old count until the new run's first tick
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "0");
}

TEST_F(StartedPlate, CellsAreBlackForTwoFramesAndMarketsShowFromTheFirst) {
  // A cell, and the markets as the picture shows them, over the first three frames.
  const TCell& cell = Plate.Cells[30][30];
  const auto cellCentre = [&] { return Shown(cell.PositionX, cell.PositionY); };
  const TAgent& m0 = (*Plate.Markets)[0];
  const platform::TColor white = platform::clWhite;

  // The setup alone leaves the display white; the first tick brings the first frame.
  EXPECT_EQ(Shown(200, 200), white);  // nothing is copied during a setup
  Tick();
  EXPECT_EQ(cellCentre(), platform::clBlack);
  EXPECT_EQ(cell.FillColor, 0);  // chose before any market had been drawn
  for (const auto& m : *Plate.Markets) {
    // Must hold before the pixel is tested, since a market without cells has no disc drawn.
    ASSERT_GT(m->Customers, 1);
    EXPECT_EQ(Shown(m->PositionX, m->PositionY), Plate.MarketColors[m->ColIndex]);
  }
  Tick();
  EXPECT_EQ(cellCentre(), platform::clBlack);
  Tick();
  // Taken after the third tick, when the cell's own colour has caught up with the market it chose.
  const platform::TColor colour = Plate.MarketColors[cell.MarketIndex];
  EXPECT_NE(colour, platform::clBlack);
  EXPECT_EQ(cellCentre(), colour);
  EXPECT_EQ(static_cast<platform::TColor>(cell.FillColor), colour);
  EXPECT_EQ(m0.FillColor, platform::TColor(0x0000FF));  // the first market is red
  // The first cell's square reaches past the corner, so its fill covers (0, 0).
  EXPECT_EQ(Shown(0, 0), Plate.MarketColors[Plate.Cells[0][0].MarketIndex]);
}

// With equal prices the cheapest total is the nearest market, whatever the travel rate, so the
// expected choice can be worked out from distances alone.
TEST_F(StartedPlate, AtScaleOneEveryCellBuysAtItsNearestMarketAndTheMapStays) {
  Tick();
  std::vector<int> first;
  for (const auto& row : Plate.Cells) {
    for (const TCell& cell : row) {
      int best = 0;
      for (int k = 1; k < Plate.Markets->Count(); ++k) {
        const TAgent& m = (*Plate.Markets)[k];
        const TAgent& b = (*Plate.Markets)[best];
        // Strictly less, so of two markets equally far the lower index stays, as in the choice
        // step.
        if (cell.DistanceTo(m.PositionX, m.PositionY) < cell.DistanceTo(b.PositionX, b.PositionY))
          best = k;
      }
      EXPECT_EQ(cell.MarketIndex, best);
      first.push_back(cell.MarketIndex);
    }
  }
  int counted = 0;
  for (const auto& m : *Plate.Markets) {
    counted += m->Customers - 1;
    EXPECT_EQ(m->Price, 100.0);
  }
  // 404 pixels at 6 per cell give 67 rows and 67 columns, 4489 cells in all; each is counted at
  // exactly one market.
  EXPECT_EQ(counted, 67 * 67);
  // Prices stay at 100 whatever the customers, so further ticks have no reason to move a cell.
  Tick(5);
  std::vector<int> later;
  for (const auto& row : Plate.Cells)
    for (const TCell& cell : row) later.push_back(cell.MarketIndex);
  EXPECT_EQ(first, later);
}

TEST_F(StartedPlate, ScaleFromTheLabelReachesThePricesAtTheNextTick) {
  // Tries both ends of the bar. The tick comes after the second, so 1.3 is the scale that reaches
  // the prices.
  Plate.SB_Skalen.SetPosition(80);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "0.98");
  Plate.SB_Skalen.SetPosition(400);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1.3");
  Tick();
  for (const auto& m : *Plate.Markets) {
    // The price is the product cost times the customers to the power of one minus the scale. At
    // 1.3, 100 customers would bring it from 100 down to about 25.12.
    EXPECT_DOUBLE_EQ(m->Price, 100.0 * std::pow(static_cast<double>(m->Customers), 1.0 - 1.3));
  }
  // Increasing returns: the biggest market ends cheapest.
  const TAgent* biggest = nullptr;
  for (const auto& m : *Plate.Markets)
    if (!biggest || m->Customers > biggest->Customers) biggest = m.get();
  for (const auto& m : *Plate.Markets) EXPECT_LE(biggest->Price, m->Price);
}

TEST_F(StartedPlate, AStoppedRunKeepsItsStateAndResumesWhereItStopped) {
  Tick(3);
  // The same button stops and starts: this click disables the timer, and the next one below
  // enables it.
  Plate.B_stopClick();
  EXPECT_FALSE(Plate.Timer1.Enabled());
  const auto before = Plate.StepCount;
  Tick(4);  // a stopped timer delivers nothing
  EXPECT_EQ(Plate.StepCount, before);
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  // A setup leaves the timer as it is, so the new world waits for the second click on stop before
  // its first tick.
  Plate.B_setupClick();  // a new world while stopped: nothing shown, count reset
  EXPECT_FALSE(Plate.Timer1.Enabled());
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  Plate.B_stopClick();
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "0");
}

TEST_F(StartedPlate, ResetMovesControlsButNeitherRestartsNorRebuilds) {
  Tick(2);
  // Kept to show later that the markets are still the same objects and not equal new ones.
  const TAgent* firstMarket = &(*Plate.Markets)[0];
  std::vector<std::string> changes;
  // Replaces the bar's handler with one that notes the call and passes it on, so the label is
  // still renewed.
  Plate.SB_Skalen.OnChange = [&] {
    changes.push_back("Skalen");
    Plate.SB_SkalenChange();
  };
  Plate.B_resetClick();  // already at 100/25/100: no label changes
  EXPECT_TRUE(changes.empty());
  // The reset writes 8 and 7 into the fields, not the 10 and 6 the window starts with. They are
  // texts until a setup reads them.
  EXPECT_EQ(Plate.Edit_anzAg.Text(), "8");
  EXPECT_EQ(Plate.Edit_size.Text(), "7");
  Plate.SB_Skalen.SetPosition(300);
  Plate.SB_FahrtKost.SetPosition(50);
  Plate.SB_ProdKost.SetPosition(7);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1.2");
  EXPECT_EQ(Plate.Lbl_FahrtKost.Caption(), "0.1");
  EXPECT_EQ(Plate.Lbl_ProdKost.Caption(), "7");
  // Moving the bar to 300 was noted too, so the list is emptied before the reset that is to be
  // counted.
  changes.clear();
  Plate.B_resetClick();
  // A single entry: the reset moves the bar from 300 to 100 in one step.
  EXPECT_EQ(changes, std::vector<std::string>{"Skalen"});
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1");
  EXPECT_EQ(Plate.Lbl_FahrtKost.Caption(), "0.05");
  EXPECT_EQ(Plate.Lbl_ProdKost.Caption(), "100");
  EXPECT_EQ(&(*Plate.Markets)[0], firstMarket);
  EXPECT_EQ(Plate.StepCount, 2u);
  EXPECT_EQ(Plate.MarketCount, 10);  // 8 waits for the next setup
}

TEST_F(StartedPlate, UnusableSettingsLeaveTheRunningWorldAsItWas) {
  Tick(2);
  const Positions before = MarketPositions(Plate);
  const auto* image = Plate.DisplayImage.get();
  // In each case one field is bad and the other good, and the message must name the bad one. 65536
  // belongs here because it wraps to 0 in sixteen bits.
  const struct {
    const char* Markets;
    const char* CellSize;
    const char* Field;
  } cases[] = {{"ten", "6", "number of markets"}, {"0", "6", "number of markets"},
               {"-1", "6", "number of markets"},  {"65536", "6", "number of markets"},
               {"10", "", "cell size"},           {"10", "0", "cell size"},
               {"10", "-2", "cell size"},         {"10", "3.5", "cell size"}};
  for (const auto& c : cases) {
    Plate.Edit_anzAg.SetText(c.Markets);
    Plate.Edit_size.SetText(c.CellSize);
    Plate.B_setupClick();
    EXPECT_NE(Plate.LastMessage().find(c.Field), std::string::npos) << Plate.LastMessage();
    EXPECT_EQ(MarketPositions(Plate), before);
    // The same image object shows that the refusal came before anything of the old run was
    // released.
    EXPECT_EQ(Plate.DisplayImage.get(), image);
    EXPECT_EQ(Plate.StepCount, 2u);
  }
  // The old world goes on counting: the third tick shows 2, as if no setup had been tried.
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
}

TEST_F(StartedPlate, TeardownReleasesTheWholeRunAndANewSetupBuildsAFreshOne) {
  Tick(3);
  // Ends the run but leaves the window and its timer alive, so the tick below still arrives and
  // has to find no world.
  Plate.ClearSetup();
  EXPECT_FALSE(Plate.HasRun());
  EXPECT_EQ(Plate.Markets, nullptr);
  EXPECT_EQ(Plate.DisplayImage, nullptr);
  EXPECT_EQ(Plate.BackBitmap, nullptr);
  EXPECT_TRUE(Plate.Cells.empty());
  EXPECT_TRUE(Plate.ZeichenPanel.Children().empty());
  EXPECT_EQ(Plate.StepCount, 0u);
  Tick();  // no world: nothing happens
  // The step count is already 0, but the label keeps the last number shown.
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  Plate.FreeCells();  // twice is harmless
  ASSERT_TRUE(Plate.DoSetup());
  // One child and not two: the old image left the panel when it was released.
  EXPECT_EQ(Plate.ZeichenPanel.Children().size(), 1u);
  EXPECT_EQ(Plate.Markets->Count(), 10);
  Plate.FormDestroy();
  EXPECT_EQ(Plate.Markets, nullptr);
  EXPECT_TRUE(Plate.Cells.empty());
}

// Uses a plate of its own, because the fixture would have made a good setup before the field could
// be spoilt.
TEST(RunSettings, UnusableSettingsAtTheFirstSetupLeaveNoRunAndTicksDoNothing) {
  TMovePlate plate;
  plate.Edit_anzAg.SetText("0");
  plate.FormCreate();
  EXPECT_FALSE(plate.HasRun());
  EXPECT_NE(plate.LastMessage().find("number of markets"), std::string::npos);
  plate.Timer1.Fire();
  EXPECT_EQ(plate.lbl_Steps.Caption(), "lbl_Steps");
}

TEST(RunSettings, OneMarketIsRedAndTakesEveryCell) {
  TRunSettings scenario;
  scenario.Markets.Text = "1";
  std::string message;
  auto plate = SetUpRun(scenario, message);
  ASSERT_TRUE(plate) << message;
  // Three ticks, because the cells are still black in the first two frames.
  for (int i = 0; i < 3; ++i) plate->Timer1Timer();
  EXPECT_EQ(plate->MarketColors, colList{0x0000FF});
  // All 4489 cells and the one customer a market starts with make 4490.
  EXPECT_EQ((*plate->Markets)[0].Customers, 67 * 67 + 1);
  EXPECT_EQ(plate->Cells[66][66].FillColor, 0x0000FF);
}

TEST(RunSettings, TypedCountsAboveSixteenBitsWrapAndHugeCellsLeaveAnEmptyGrid) {
  TRunSettings scenario;
  // 70000 less 65536 leaves 4464. The setup goes ahead with that number and says so in the
  // message, so a message alone does not mean a refusal.
  scenario.Markets.Text = "70000";
  std::string message;
  auto plate = SetUpRun(scenario, message);
  ASSERT_TRUE(plate);
  EXPECT_EQ(plate->MarketCount, 4464);
  EXPECT_EQ(plate->Markets->Count(), 4464);
  EXPECT_NE(message.find("4464"), std::string::npos);
  EXPECT_EQ(plate->MarketColors.size(), 4464u);

  scenario.Markets.Text = "10";
  // A cell twice as wide as the 404 pixels of the picture leaves no row and no column. That is a
  // valid world: it ticks and counts, and its markets keep their single customer.
  scenario.CellSize.Text = "808";
  plate = SetUpRun(scenario, message);
  ASSERT_TRUE(plate);
  EXPECT_EQ(plate->RowCount, 0);
  EXPECT_EQ(plate->ColCount, 0);
  EXPECT_NE(plate->LastMessage().find("picture stays empty"), std::string::npos);
  plate->Timer1Timer();
  EXPECT_EQ(plate->lbl_Steps.Caption(), "0");
  for (const auto& m : *plate->Markets) EXPECT_EQ(m->Customers, 1);
}

TEST(RunSettings, EverySetupRecordsTheSeedThatReproducesIt) {
  TMovePlate plate;
  int setups = 0;
  std::vector<std::uint32_t> ticks;
  const auto followSetUps = plate.SetUpDone.Join([&] { ++setups; });
  const auto followTicks = plate.Ticked.Join([&] { ticks.push_back(plate.StepCount); });
  // The setup inside the creation handler counts as the first, so both followers must have joined
  // before it.
  plate.FormCreate();
  EXPECT_EQ(plate.SetupSeed, 0u);
  plate.Timer1Timer();
  plate.Timer1Timer();
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{1, 2}));

  // The generator's state carries over: the second setup starts elsewhere,
  // and a world seeded with what it recorded is the same world.
  const std::uint32_t carried = plate.RandomGen.State;
  plate.B_setupClick();
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(plate.SetupSeed, carried);
  EXPECT_NE(plate.SetupSeed, 0u);
  // The other settings keep their defaults, which match the window's, so the seed is all that has
  // to be carried over to get the same world.
  TRunSettings again;
  again.Seed = plate.SetupSeed;
  std::string message;
  const auto copy = SetUpRun(again, message);
  ASSERT_TRUE(copy) << message;
  EXPECT_EQ(copy->SetupSeed, plate.SetupSeed);
  EXPECT_EQ(MarketPositions(*copy), MarketPositions(plate));

  plate.Edit_anzAg.SetText("0");  // refused: no setup, the seed stays
  plate.B_setupClick();
  // A refused setup must neither tell its followers nor replace the recorded seed, which still
  // belongs to the world on display.
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(plate.SetupSeed, carried);
}

TEST(RunSettings, LargestTypedValuesSetUpWithoutATablePerCell) {
  TRunSettings scenario;
  scenario.Markets.Text = "65535";
  scenario.CellSize.Text = "1";
  std::string message;
  auto plate = SetUpRun(scenario, message);
  ASSERT_TRUE(plate) << message;
  EXPECT_EQ(plate->RowCount, 404);
  EXPECT_EQ(plate->Markets->Count(), 65535);
  // A distance for each cell and market would be 404 times 404 times 65535 numbers, about 10.7
  // billion, so no cell may hold such a table.
  EXPECT_TRUE(plate->Cells[0][0].Distances.empty());
}

TEST(RunLocale, LabelsAreWrittenAndReadWithACommaSeparator) {
  // This test stands outside the fixture and puts the separator back itself.
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  TMovePlate plate;
  plate.FormCreate();
  EXPECT_EQ(plate.Lbl_FahrtKost.Caption(), "0,05");
  plate.SB_Skalen.SetPosition(80);
  EXPECT_EQ(plate.Lbl_Skalen.Caption(), "0,98");
  plate.Timer1.Fire();
  // The parameters are read back from the labels, so "0,98" has to be understood with the
  // separator it was written with.
  const TChoiceParams params = plate.ChoiceParams();
  EXPECT_EQ(params.Scale, 0.98);
  EXPECT_EQ(params.TravelRate, 0.05);
  EXPECT_EQ(params.ProdCost, 100);
  platform::SetDecimalSeparator(saved);
}

// The choice step itself, on hand-made cells and markets.
TEST(Choice, CheapestTotalWinsTiesGoLowAndNoAffordableMarketKeepsTheOld) {
  TMarketChoice choice;
  const std::vector<TPoint> cells{{0, 0}, {5, 0}, {100, 0}};
  const std::vector<TPoint> markets{{10, 0}, {0, 12}, {0, 0}};
  choice.Prepare(cells, markets);
  // Goes in as the old choices and comes out as the new ones, with an entry per cell; customers
  // has an entry per market.
  std::vector<int> chosen{0, 0, 1};
  std::vector<int> customers(3);

  // Cell 0 at distances 10, 12 and 0: prices 100 and 99.85 make 100.5 against
  // 100.45; the third market is far too dear.
  choice.Choose(0.05, std::vector<double>{100, 99.85, 1e9}, chosen, customers);
  EXPECT_EQ(chosen[0], 1);
  // Equal prices: cell 1 is 5 from markets 0 and 2 and 13 from market 1; the
  // tie goes to the lower index.
  choice.Choose(0.05, std::vector<double>{100, 100, 100}, chosen, customers);
  EXPECT_EQ(chosen[1], 0);
  // Cell 0 lies on market 2. Cell 2 is 90 from market 0 and 100 from market 2, so it joins cell 1
  // at market 0: two cells and one make 3.
  EXPECT_EQ(customers, (std::vector<int>{3, 1, 2}));  // one more than the cells that chose
  // Nothing under 214748364: every cell keeps what it had.
  chosen = {2, 1, 0};
  // A price equal to the limit is not below it, so it can no more win than 3e9 can.
  choice.Choose(0.05, std::vector<double>{kNoMarketCost, 3e9, kNoMarketCost}, chosen, customers);
  EXPECT_EQ(chosen, (std::vector<int>{2, 1, 0}));
  // The kept choices are counted like fresh ones: one cell at each market, plus one.
  EXPECT_EQ(customers, (std::vector<int>{2, 2, 2}));
}

}  // namespace
