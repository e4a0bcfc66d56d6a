/*
 * Drives the main form as its user would, by firing its timer, clicking its buttons and moving its
 * scroll bars, and checks the captions, the world and the pixels that follow. A setup takes its
 * values from the edit fields and builds a new world; each tick then advances that world, draws it
 * and writes the step label. Most cases start from a fixture whose form has already been through
 * FormCreate, while the others build a bare form because they must change something before that
 * first setup. The decimal separator is shared by the whole process, so a case that sets it also
 * puts it back.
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

// Copies the coordinates in the order of the market list, so the result outlives a later setup and
// comparing two of them also compares the order.
Positions MarketPositions(const TWorld& world) {
  Positions out;
  for (const auto& m : world.Markets()) out.emplace_back(m->PositionX, m->PositionY);
  return out;
}

/// A window that has gone through its creation handler, as at program start.
class StartedPlate : public ::testing::Test {
 protected:
  // The separator has to be in place before FormCreate, since the captions are expected with a
  // point, such as "0.05".
  void SetUp() override {
    SavedSeparator = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
    Plate.FormCreate();
  }
  void TearDown() override { platform::SetDecimalSeparator(SavedSeparator); }

  // Goes through Timer1.Fire and not the handler, so a stopped timer swallows these ticks just as
  // it would in the window.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) Plate.Timer1.Fire();
  }
  // Reads the image on display, not BackBitmap, so it tells what has been copied to the view.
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
  // No tick has run yet, so the label still holds its initial text and not a number.
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "lbl_Steps");
  EXPECT_TRUE(Plate.Timer1.Enabled());
  EXPECT_EQ(Plate.Timer1.Interval, 1);
  EXPECT_EQ(Plate.World().Def().MarketCount, 10);
  EXPECT_EQ(Plate.World().Def().CellSize, 6);
  // The layout can be written out because a fresh form's generator starts from state 0, which
  // makes the first world the same every time.
  EXPECT_EQ(MarketPositions(Plate.World()), (Positions{{0, 12},
                                                       {110, 271},
                                                       {150, 171},
                                                       {28, 339},
                                                       {370, 148},
                                                       {281, 341},
                                                       {65, 133},
                                                       {333, 112},
                                                       {353, 116},
                                                       {198, 358}}));
  for (const auto& m : Plate.World().Markets()) {
    // The count starts at 1, not 0, so later checks subtract 1 to get the cells that bought here.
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
  // A snapshot is needed here, as the click below replaces the world.
  const Positions first = MarketPositions(Plate.World());
  Plate.B_setupClick();
  const Positions second = MarketPositions(Plate.World());
  // An assertion that ends the test, because the range check below would pass on an empty list.
  ASSERT_EQ(second.size(), 10u);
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
  // The label shows the count from before the tick: after three ticks it reads 2 while the world's
  // StepCount is 3.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "2"}));
  Plate.B_setupClick();
  EXPECT_EQ(Plate.World().StepCount(), 0u);
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");  // the old count until the new run's first tick
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "0");
}

TEST_F(StartedPlate, CellsAreBlackForTwoFramesAndMarketsShowFromTheFirst) {
  // A cell, and the markets as the picture shows them, over the first three frames.
  const TCell& cell = Plate.World().Cells()[30][30];
  const auto cellCentre = [&] { return Shown(cell.PositionX, cell.PositionY); };
  const TAgent& m0 = Plate.World().Markets()[0];
  const platform::TColor white = platform::clWhite;

  EXPECT_EQ(Shown(200, 200), white);  // nothing is copied during a setup
  Tick();
  EXPECT_EQ(cellCentre(), platform::clBlack);
  EXPECT_EQ(cell.FillColor, 0);  // chose before any market had been drawn
  for (const auto& m : Plate.World().Markets()) {
    // More than 1 means that at least one cell has bought here.
    ASSERT_GT(m->Customers, 1);
    EXPECT_EQ(Shown(m->PositionX, m->PositionY), Plate.World().MarketColors()[m->ColIndex]);
  }
  Tick();
  // Still black although the markets were coloured in the frame before: a cell's colour needs one
  // frame more to reach the picture.
  EXPECT_EQ(cellCentre(), platform::clBlack);
  Tick();
  const platform::TColor colour = Plate.World().MarketColors()[cell.MarketIndex];
  EXPECT_NE(colour, platform::clBlack);
  EXPECT_EQ(cellCentre(), colour);
  EXPECT_EQ(static_cast<platform::TColor>(cell.FillColor), colour);
  // A TColor keeps red in its lowest byte, so 0x0000FF is red and not blue.
  EXPECT_EQ(m0.FillColor, platform::TColor(0x0000FF));  // the first market is red
  // The first cell's square reaches past the corner, so its fill covers (0, 0).
  EXPECT_EQ(Shown(0, 0), Plate.World().MarketColors()[Plate.World().Cells()[0][0].MarketIndex]);
}

// At scale 1 the price is the production cost times customers to the power 0, so it is 100 for
// every market. Only the distance can then decide, and since the markets stay put, so does the
// map.
TEST_F(StartedPlate, AtScaleOneEveryCellBuysAtItsNearestMarketAndTheMapStays) {
  Tick();
  std::vector<int> first;
  for (const auto& row : Plate.World().Cells()) {
    for (const TCell& cell : row) {
      int best = 0;
      for (int k = 1; k < Plate.World().Markets().Count(); ++k) {
        const TAgent& m = Plate.World().Markets()[k];
        const TAgent& b = Plate.World().Markets()[best];
        // The strict comparison keeps the lower index when two markets are equally near, and the
        // form has to settle ties the same way.
        if (cell.DistanceTo(m.PositionX, m.PositionY) < cell.DistanceTo(b.PositionX, b.PositionY))
          best = k;
      }
      EXPECT_EQ(cell.MarketIndex, best);
      first.push_back(cell.MarketIndex);
    }
  }
  int counted = 0;
  for (const auto& m : Plate.World().Markets()) {
    counted += m->Customers - 1;
    EXPECT_EQ(m->Price, 100.0);
  }
  // Each of the 4489 cells is counted at exactly one market, once the starting 1 of each is taken
  // off.
  EXPECT_EQ(counted, 67 * 67);
  Tick(5);
  std::vector<int> later;
  for (const auto& row : Plate.World().Cells())
    for (const TCell& cell : row) later.push_back(cell.MarketIndex);
  EXPECT_EQ(first, later);
}

TEST_F(StartedPlate, ScaleFromTheLabelReachesThePricesAtTheNextTick) {
  // The caption follows as 0.9 plus a thousandth of the position: 80 gives 0.98, and 400 gives
  // 1.3.
  Plate.SB_Skalen.SetPosition(80);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "0.98");
  Plate.SB_Skalen.SetPosition(400);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1.3");
  Tick();
  for (const auto& m : Plate.World().Markets()) {
    // With scale 1.3 the exponent is -0.3, so a market counting 100 customers would charge about
    // 25.12 instead of 100.
    EXPECT_DOUBLE_EQ(m->Price, 100.0 * std::pow(static_cast<double>(m->Customers), 1.0 - 1.3));
  }
  // Increasing returns: the biggest market ends cheapest.
  const TAgent* biggest = nullptr;
  for (const auto& m : Plate.World().Markets())
    if (!biggest || m->Customers > biggest->Customers) biggest = m.get();
  for (const auto& m : Plate.World().Markets()) EXPECT_LE(biggest->Price, m->Price);
}

TEST_F(StartedPlate, AStoppedRunKeepsItsStateAndResumesWhereItStopped) {
  Tick(3);
  // The same button stops and restarts: this click turns the timer off, and the second one below
  // turns it on again.
  Plate.B_stopClick();
  EXPECT_FALSE(Plate.Timer1.Enabled());
  const auto before = Plate.World().StepCount();
  Tick(4);  // a stopped timer delivers nothing
  EXPECT_EQ(Plate.World().StepCount(), before);
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  Plate.B_setupClick();  // a new world while stopped: nothing shown, count reset
  EXPECT_FALSE(Plate.Timer1.Enabled());
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  Plate.B_stopClick();
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "0");
}

TEST_F(StartedPlate, ResetMovesControlsButNeitherRestartsNorRebuilds) {
  Tick(2);
  const TAgent* firstMarket = &Plate.World().Markets()[0];
  std::vector<std::string> changes;
  // This handler takes the place of the form's own, so it has to call SB_SkalenChange itself or
  // the caption would no longer follow the bar.
  Plate.SB_Skalen.OnChange = [&] {
    changes.push_back("Skalen");
    Plate.SB_SkalenChange();
  };
  Plate.B_resetClick();  // already at 100/25/100: no label changes
  EXPECT_TRUE(changes.empty());
  // Reset writes 8 and 7, not the 10 and 6 the form starts with, and the running world keeps its
  // old values.
  EXPECT_EQ(Plate.Edit_anzAg.Text(), "8");
  EXPECT_EQ(Plate.Edit_size.Text(), "7");
  Plate.SB_Skalen.SetPosition(300);
  Plate.SB_FahrtKost.SetPosition(50);
  Plate.SB_ProdKost.SetPosition(7);
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1.2");
  EXPECT_EQ(Plate.Lbl_FahrtKost.Caption(), "0.1");
  EXPECT_EQ(Plate.Lbl_ProdKost.Caption(), "7");
  changes.clear();
  Plate.B_resetClick();
  // Moving the bar from 300 back to 100 reports one change, unlike the first reset, where the
  // position was already right.
  EXPECT_EQ(changes, std::vector<std::string>{"Skalen"});
  EXPECT_EQ(Plate.Lbl_Skalen.Caption(), "1");
  EXPECT_EQ(Plate.Lbl_FahrtKost.Caption(), "0.05");
  EXPECT_EQ(Plate.Lbl_ProdKost.Caption(), "100");
  // The same address shows that the markets were kept, not rebuilt with equal values.
  EXPECT_EQ(&Plate.World().Markets()[0], firstMarket);
  EXPECT_EQ(Plate.World().StepCount(), 2u);
  EXPECT_EQ(Plate.World().Def().MarketCount, 10);  // 8 waits for the next setup
}

TEST_F(StartedPlate, UnusableSettingsLeaveTheRunningWorldAsItWas) {
  Tick(2);
  const Positions before = MarketPositions(Plate.World());
  const auto* image = Plate.DisplayImage.get();
  // Each case spoils one field and leaves the other usable, so the message must name the field at
  // fault.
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
    EXPECT_EQ(MarketPositions(Plate.World()), before);
    // The same image object must still be there: a refused setup may not tear down the old run
    // first.
    EXPECT_EQ(Plate.DisplayImage.get(), image);
    EXPECT_EQ(Plate.World().StepCount(), 2u);
  }
  // The count was 2 before the refused setups, so the next tick shows 2 and the run goes on
  // without a gap.
  Tick();
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
}

TEST_F(StartedPlate, TeardownReleasesTheWholeRunAndANewSetupBuildsAFreshOne) {
  Tick(3);
  Plate.ClearSetup();
  EXPECT_FALSE(Plate.HasRun());
  EXPECT_FALSE(Plate.World().Exists());
  EXPECT_TRUE(Plate.World().Markets().Empty());
  EXPECT_EQ(Plate.DisplayImage, nullptr);
  EXPECT_EQ(Plate.BackBitmap, nullptr);
  EXPECT_TRUE(Plate.World().Cells().empty());
  // The panel must let go of the image along with the form, or it would keep a child that no
  // longer exists.
  EXPECT_TRUE(Plate.ZeichenPanel.Children().empty());
  EXPECT_EQ(Plate.World().StepCount(), 0u);
  Tick();  // no world: nothing happens
  EXPECT_EQ(Plate.lbl_Steps.Caption(), "2");
  Plate.ClearSetup();  // twice is harmless
  ASSERT_TRUE(Plate.DoSetup());
  EXPECT_EQ(Plate.ZeichenPanel.Children().size(), 1u);
  EXPECT_EQ(Plate.World().Markets().Count(), 10);
  Plate.FormDestroy();
  EXPECT_TRUE(Plate.World().Markets().Empty());
  EXPECT_TRUE(Plate.World().Cells().empty());
}

// Ticks that nobody sees, their picture made once after them, leave the
// form as drawing every tick does: the same pictures, pixel for pixel, the
// same count and label, on worlds whose discs reach the margin and swing.
TEST(UnseenTicks, ThePictureAfterThemIsThePictureOfDrawingEveryTick) {
  // The runs of one and two ticks stop while the cells are still black, so the delayed colours
  // have to match as well.
  const struct {
    const char* Markets;
    const char* CellSize;
    int Scale;  // SB_Skalen's position
    int Ticks;
  } worlds[] = {{"10", "6", 100, 1},
                {"10", "6", 100, 2},
                {"40", "4", 80, 37},
                {"300", "9", 400, 25},
                {"3", "808", 150, 5}};
  for (const auto& world : worlds) {
    TMovePlate drawn;
    TMovePlate unseen;
    for (TMovePlate* plate : {&drawn, &unseen}) {
      // The fields and the bar are set before FormCreate because that call runs the first setup.
      // Both forms start from the same generator state and so get the same world.
      plate->Edit_anzAg.SetText(world.Markets);
      plate->Edit_size.SetText(world.CellSize);
      plate->SB_Skalen.SetPosition(world.Scale);
      plate->FormCreate();
    }
    for (int t = 0; t < world.Ticks; ++t) {
      drawn.Timer1Timer();
      unseen.TickUnseen();
    }
    unseen.ShowPicture();
    const auto& a = drawn.DisplayImage->Picture.Data();
    const auto& b = unseen.DisplayImage->Picture.Data();
    // The sizes are compared first, so pixels are read only when both pictures have the same
    // extent. The loops stop at the first difference, which gives one failure per world.
    bool same = a.Width() == b.Width() && a.Height() == b.Height();
    for (int y = 0; same && y < a.Height(); ++y)
      for (int x = 0; same && x < a.Width(); ++x)
        same = a.Pixel(x, y) == b.Pixel(x, y) &&
               drawn.BackBitmap->Data().Pixel(x, y) == unseen.BackBitmap->Data().Pixel(x, y);
    EXPECT_TRUE(same) << world.Markets << " markets, cell size " << world.CellSize << ", "
                      << world.Ticks << " ticks";
    EXPECT_EQ(unseen.lbl_Steps.Caption(), drawn.lbl_Steps.Caption());
    EXPECT_EQ(unseen.World().StepCount(), drawn.World().StepCount());
  }
}

TEST(RunSettings, UnusableSettingsAtTheFirstSetupLeaveNoRunAndTicksDoNothing) {
  TMovePlate plate;
  plate.Edit_anzAg.SetText("0");
  plate.FormCreate();
  EXPECT_FALSE(plate.HasRun());
  EXPECT_NE(plate.LastMessage().find("number of markets"), std::string::npos);
  plate.Timer1.Fire();
  EXPECT_EQ(plate.lbl_Steps.Caption(), "lbl_Steps");
}

TEST(RunSettings, EverySetupRecordsTheSeedThatReproducesIt) {
  TMovePlate plate;
  int setups = 0;
  std::vector<std::uint32_t> ticks;
  // Joined before FormCreate, so the first setup is counted too and one click later makes two.
  const auto followSetUps = plate.SetUpDone.Join([&] { ++setups; });
  const auto followTicks = plate.Ticked.Join([&] { ticks.push_back(plate.World().StepCount()); });
  plate.FormCreate();
  EXPECT_EQ(plate.World().Def().Seed, 0u);
  plate.Timer1Timer();
  plate.Timer1Timer();
  // Listeners run after the count has gone up, so they see 1 and 2 where the label shows 0 and 1.
  EXPECT_EQ(ticks, (std::vector<std::uint32_t>{1, 2}));

  // The generator's state carries over: the second setup starts elsewhere,
  // and a world seeded with what it recorded is the same world.
  const std::uint32_t carried = plate.RandomGen.State;
  plate.B_setupClick();
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(plate.World().Def().Seed, carried);
  EXPECT_NE(plate.World().Def().Seed, 0u);
  // A world with no form around it: the recorded definition alone must be enough to rebuild the
  // layout.
  TWorld copy;
  copy.Setup(plate.World().Def());
  EXPECT_EQ(MarketPositions(copy), MarketPositions(plate.World()));

  plate.Edit_anzAg.SetText("0");  // refused: no setup, the seed stays
  plate.B_setupClick();
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(plate.World().Def().Seed, carried);
}

TEST(RunLocale, LabelsAreWrittenAndReadWithACommaSeparator) {
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  // Built without the fixture, which would set the point as separator before creating the form.
  TMovePlate plate;
  plate.FormCreate();
  EXPECT_EQ(plate.Lbl_FahrtKost.Caption(), "0,05");
  plate.SB_Skalen.SetPosition(80);
  EXPECT_EQ(plate.Lbl_Skalen.Caption(), "0,98");
  plate.Timer1.Fire();
  // The parameters come back from the captions as numbers, so "0,98" must be read with the same
  // separator it was written with.
  const TChoiceParams params = plate.ChoiceParams();
  EXPECT_EQ(params.Scale, 0.98);
  EXPECT_EQ(params.TravelRate, 0.05);
  EXPECT_EQ(params.ProdCost, 100);
  // The checks above do not end the test when they fail, so this line is still reached and later
  // tests get their separator back.
  platform::SetDecimalSeparator(saved);
}

}  // namespace
