#include "run_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "facsSteer.h"
#include "scenario.h"
#include "text.h"

namespace {

/// A small world whose ticks cost next to nothing, followed by the journal
/// as the window follows it, set up once the scenario's parameters are in the
/// labels.
struct TJournaledWorld {
  std::unique_ptr<TMovePlate> Plate;
  platform::TEvent<>::TSubscription Following;

  TMovePlate* operator->() const { return Plate.get(); }
  TMovePlate& operator*() const { return *Plate; }
};

TJournaledWorld World(TRunJournal& journal) {
  std::string message;
  auto plate = SetUpScenario({.Markets = "4", .CellSize = "50", .Seed = 9}, message);
  EXPECT_TRUE(plate) << message;
  journal.SetUp(*plate);
  TMovePlate& run = *plate;
  auto following = run.Ticked.Join([&journal, &run] { journal.Ticked(run); });
  return {std::move(plate), std::move(following)};
}

TEST(RunJournal, KeepsTheSetupAsTypedAndAsStored) {
  std::string message;
  const auto plate = SetUpScenario({.Markets = "70000",
                                    .CellSize = " 40",
                                    .Scale = 1.2,
                                    .TravelRate = 0.1 + 0.2,
                                    .ProdCost = 7,
                                    .Seed = 123,
                                    .Width = 300,
                                    .Height = 200},
                                   message);
  ASSERT_TRUE(plate) << message;
  TRunJournal journal;
  EXPECT_FALSE(journal.HasRun());
  journal.SetUp(*plate);
  const TRunSetup& setup = journal.Setup();
  EXPECT_TRUE(journal.HasRun());
  EXPECT_EQ(setup.MarketsTyped, "70000");
  EXPECT_EQ(setup.Markets, 4464);  // kept in 16 bits
  EXPECT_EQ(setup.CellSizeTyped, " 40");
  EXPECT_EQ(setup.CellSize, 40);
  EXPECT_EQ(setup.Seed, 123u);
  EXPECT_EQ(setup.Width, 300);
  EXPECT_EQ(setup.Height, 200);
  // The values as the labels hold them: 15 significant digits.
  EXPECT_EQ(setup.Parameters[0], (TParameterValue{1.2, "1.2"}));
  EXPECT_EQ(setup.Parameters[1], (TParameterValue{0.3, "0.3"}));
  EXPECT_EQ(setup.Parameters[2], (TParameterValue{7.0, "7"}));
  EXPECT_TRUE(journal.Changes().empty());
}

TEST(RunJournal, RecordsWhatEachTickUsedFromTheFirstTickUsingIt) {
  using TMove = std::function<void(TMovePlate&)>;
  const TMove tick = [](TMovePlate& p) { p.Timer1Timer(); };
  const auto scale = [](int position) {
    return TMove([position](TMovePlate& p) { p.SB_Skalen.SetPosition(position); });
  };
  const struct {
    const char* What;
    std::vector<TMove> Moves;
    std::vector<std::pair<std::uint32_t, std::string>> Changes;  // tick, parameter=value
  } cases[] = {
      {"a move before the first tick counts from tick 0",
       {scale(200), tick, tick},
       {{0, "scale=1.1"}}},
      {"several moves before one tick keep the last",
       {tick, tick, scale(200), scale(150), scale(300), tick},
       {{2, "scale=1.2"}}},
      {"a move back to the value in effect is no change",
       {tick, scale(200), scale(100), tick, tick},
       {}},
      {"every parameter, in the order of the parameter box",
       {tick,
        [](TMovePlate& p) {
          p.SB_ProdKost.SetPosition(60);
          p.SB_FahrtKost.SetPosition(40);
          p.SB_Skalen.SetPosition(90);
        },
        tick, tick, scale(100), tick},
       {{1, "scale=0.99"}, {1, "travel_rate=0.08"}, {1, "prod_cost=60"}, {3, "scale=1"}}},
      {"the reset button moves them like any other way",
       {tick,
        [](TMovePlate& p) {
          p.SB_Skalen.SetPosition(150);
          p.SB_FahrtKost.SetPosition(40);
        },
        tick, [](TMovePlate& p) { p.B_resetClick(); }, tick},
       {{1, "scale=1.05"}, {1, "travel_rate=0.08"}, {2, "scale=1"}, {2, "travel_rate=0.05"}}},
      {"no tick, no change", {scale(200)}, {}},
  };
  for (const auto& c : cases) {
    TRunJournal journal;
    auto plate = World(journal);
    for (const TMove& move : c.Moves) move(*plate);
    std::vector<std::pair<std::uint32_t, std::string>> changes;
    for (const TParameterChange& change : journal.Changes())
      changes.emplace_back(change.Tick,
                           std::string(ParameterName(change.Parameter)) + "=" + change.Value.Text);
    EXPECT_EQ(changes, c.Changes) << c.What;
  }
}

TEST(RunJournal, TextsUseAFullStopInEveryLocaleAndANewSetupForgets) {
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  TRunJournal journal;
  auto plate = World(journal);
  plate->SB_FahrtKost.SetPosition(3);
  plate->Timer1Timer();
  ASSERT_EQ(plate->Lbl_FahrtKost.Caption(), "0,006");
  ASSERT_EQ(journal.Changes().size(), 1u);
  EXPECT_EQ(journal.Changes()[0].Value, (TParameterValue{0.006, "0.006"}));
  EXPECT_EQ(journal.InEffect(TRunParameter::TravelRate).Text, "0.006");
  EXPECT_EQ(journal.Setup().Parameters[1].Text, "0.05");

  const std::uint64_t revision = journal.Revision();
  ASSERT_TRUE(plate->DoSetup());
  journal.SetUp(*plate);
  EXPECT_GT(journal.Revision(), revision);
  EXPECT_TRUE(journal.Changes().empty());
  EXPECT_EQ(journal.Setup().Parameters[1].Text, "0.006");  // the scroll bar's value now
  platform::SetDecimalSeparator(saved);
}

TEST(RunJournal, GivesTheScheduleThatReproducesTheRun) {
  TRunJournal journal;
  auto plate = World(journal);
  plate->SB_ProdKost.SetPosition(60);  // before the first tick: where the run starts
  plate->Timer1Timer();
  plate->Timer1Timer();
  plate->SB_Skalen.SetPosition(200);
  plate->SB_FahrtKost.SetPosition(40);
  plate->Timer1Timer();
  const TRunSchedule schedule = ScheduleOf(journal);
  EXPECT_EQ(schedule.Start.Markets.Stored, 4);
  EXPECT_EQ(schedule.Start.CellSize.Stored, 50);
  EXPECT_EQ(schedule.Start.Seed, 9u);
  EXPECT_EQ(schedule.Start.Width, 404);
  EXPECT_EQ(schedule.Start.Params.Scale, 1.0);
  EXPECT_EQ(schedule.Start.Params.ProdCost, 60);
  ASSERT_EQ(schedule.Changes.size(), 2u);
  EXPECT_EQ(schedule.Changes[0].Tick, 2u);
  EXPECT_EQ(schedule.Changes[0].Parameter, TRunSetting::Scale);
  EXPECT_EQ(schedule.Changes[0].Value, 1.1);
  EXPECT_EQ(schedule.Changes[1].Parameter, TRunSetting::TravelRate);
  EXPECT_EQ(schedule.Changes[1].Value, 0.08);
  for (const TSettingShape& shape : kSettingShapes) EXPECT_TRUE(schedule.Gives(shape.Setting));
}

}  // namespace
