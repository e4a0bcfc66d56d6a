/*
 * Drives a small run through its scroll bars and timer handler and checks what the journal makes
 * of it: the settings the run starts from and a list of changes, each with the first tick that
 * used it. World builds the run, hands it to the journal's SetUp and only then joins the Ticked
 * event, so that the journal hears of each tick. The tests move bars between ticks and then read
 * Changes and Schedule.
 */
#include "run_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "facsSteer.h"
#include "run_settings.h"
#include "text.h"

namespace {

/// A small world whose ticks cost next to nothing, followed by the journal
/// as the window follows it, set up once the scenario's parameters are in the
/// labels.
struct TJournaledWorld {
  // Declared before the subscription because members are destroyed in reverse order: the
  // subscription ends while the plate that owns the event still exists.
  std::unique_ptr<TMovePlate> Plate;
  platform::TEvent<>::TSubscription Following;

  TMovePlate* operator->() const { return Plate.get(); }
  TMovePlate& operator*() const { return *Plate; }
};

// The handler keeps a reference to the journal, so the journal must outlive the returned value;
// the tests declare it first for that reason.
TJournaledWorld World(TRunJournal& journal) {
  std::string message;
  auto plate = SetUpRun({.Markets = {"4"}, .CellSize = {"50"}, .Seed = 9}, message);
  // An ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(plate) << message;
  journal.SetUp(*plate);
  // Refers to the plate itself and not to the pointer, so it stays valid when the pointer is moved
  // into the result.
  TMovePlate& run = *plate;
  auto following = run.Ticked.Join([&journal, &run] { journal.Ticked(run); });
  return {std::move(plate), std::move(following)};
}

TEST(RunJournal, KeepsTheSetupAsStored) {
  std::string message;
  const auto plate = SetUpRun({.Markets = {"70000"},
                               .CellSize = {" 40"},
                               .Seed = 123,
                               .Width = 300,
                               .Height = 200,
                               .Params = {.Scale = 1.2, .TravelRate = 0.1 + 0.2, .ProdCost = 7}},
                              message);
  ASSERT_TRUE(plate) << message;
  TRunJournal journal;
  EXPECT_FALSE(journal.HasRun());
  journal.SetUp(*plate);
  const TRunSettings& start = journal.Schedule().Start;
  EXPECT_TRUE(journal.HasRun());
  EXPECT_EQ(start.Markets.Text, "4464");  // kept in 16 bits
  EXPECT_EQ(start.Markets.Stored, 4464);
  // The text follows the stored number, so the typed leading space is gone.
  EXPECT_EQ(start.CellSize.Text, "40");
  EXPECT_EQ(start.Seed, 123u);
  EXPECT_EQ(start.Width, 300);
  EXPECT_EQ(start.Height, 200);
  // The values as the labels hold them: 15 significant digits.
  EXPECT_EQ(start.Params.Scale, 1.2);
  // 0.1 + 0.2 is 0.30000000000000004 as a double; 15 digits turn it into 0.3.
  EXPECT_EQ(start.Params.TravelRate, 0.3);
  EXPECT_EQ(start.Params.ProdCost, 7);
  // Setting up alone records nothing: a change needs a tick that uses it.
  EXPECT_TRUE(journal.Changes().empty());
}

TEST(RunJournal, RecordsWhatEachTickUsedFromTheFirstTickUsingIt) {
  using TMove = std::function<void(TMovePlate&)>;
  const TMove tick = [](TMovePlate& p) { p.Timer1Timer(); };
  // A step of this bar is 0.001 around position 100, which stands for 1: position 200 gives 1.1
  // and 90 gives 0.99. A step of the travel bar is 0.002, so 40 gives 0.08, and the product bar's
  // position is the cost itself.
  const auto scale = [](int position) {
    return TMove([position](TMovePlate& p) { p.SB_Skalen.SetPosition(position); });
  };
  const struct {
    const char* What;
    std::vector<TMove> Moves;
    // Ticks count from 0. After two ticks, numbers 0 and 1, a move is first used by tick 2, and
    // only the position standing at that tick counts.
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
          // Moved in the order cost, rate, scale but expected as scale, rate, cost: within a tick
          // the changes follow the order of the parameters, not of the moves.
          p.SB_ProdKost.SetPosition(60);
          p.SB_FahrtKost.SetPosition(40);
          p.SB_Skalen.SetPosition(90);
        },
        tick, tick, scale(100), tick},
       {{1, "scale=0.99"}, {1, "travel_rate=0.08"}, {1, "prod_cost=60"}, {3, "scale=1"}}},
      {"the reset button moves them like any other way",
       {tick,
        [](TMovePlate& p) {
          // Tick 1 uses these positions. The reset then brings back 1 and 0.05, which tick 2 uses,
          // so each parameter is listed twice.
          p.SB_Skalen.SetPosition(150);
          p.SB_FahrtKost.SetPosition(40);
        },
        tick, [](TMovePlate& p) { p.B_resetClick(); }, tick},
       {{1, "scale=1.05"}, {1, "travel_rate=0.08"}, {2, "scale=1"}, {2, "travel_rate=0.05"}}},
      {"no tick, no change", {scale(200)}, {}},
  };
  for (const auto& c : cases) {
    // Each case gets a new journal and world, so its ticks count from 0 and no bar position
    // carries over.
    TRunJournal journal;
    auto plate = World(journal);
    for (const TMove& move : c.Moves) move(*plate);
    std::vector<std::pair<std::uint32_t, std::string>> changes;
    for (const TScheduledChange& change : journal.Changes())
      changes.emplace_back(change.Tick, std::string(SettingName(change.Parameter)) + "=" +
                                            platform::ShortestDotDecimal(change.Value));
    EXPECT_EQ(changes, c.Changes) << c.What;
  }
}

TEST(RunJournal, ANewSetupForgetsTheChanges) {
  TRunJournal journal;
  auto plate = World(journal);
  // Position 3 gives 3 * 0.002 = 0.006. As it is moved before tick 0, the value shows up both as a
  // change and in the schedule's start.
  plate->SB_FahrtKost.SetPosition(3);
  plate->Timer1Timer();
  ASSERT_EQ(journal.Changes().size(), 1u);
  EXPECT_EQ(journal.Changes()[0].Value, 0.006);
  EXPECT_EQ(journal.Schedule().Start.Params.TravelRate, 0.006);  // moved before the first tick

  // Only growth is checked, so the journal is free to raise the number by more than one.
  const std::uint64_t revision = journal.Revision();
  // Setting up again leaves the scroll bars where they are, which is why the rate is still 0.006
  // below while the list of changes is empty.
  ASSERT_TRUE(plate->DoSetup());
  journal.SetUp(*plate);
  EXPECT_GT(journal.Revision(), revision);
  EXPECT_TRUE(journal.Changes().empty());
  EXPECT_TRUE(journal.Schedule().Changes.empty());
  EXPECT_EQ(journal.Schedule().Start.Params.TravelRate, 0.006);  // the scroll bar's value now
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
  const TRunSchedule& schedule = journal.Schedule();
  EXPECT_EQ(schedule.Start.Markets.Stored, 4);
  EXPECT_EQ(schedule.Start.CellSize.Stored, 50);
  EXPECT_EQ(schedule.Start.Seed, 9u);
  EXPECT_EQ(schedule.Start.Width, 404);
  EXPECT_EQ(schedule.Start.Params.Scale, 1.0);
  EXPECT_EQ(schedule.Start.Params.ProdCost, 60);
  // Three bars were moved, but the cost was set before tick 0 and is part of the start, so only
  // two changes are left to replay.
  ASSERT_EQ(schedule.Changes.size(), 2u);
  // Ticks 0 and 1 ran before the moves, so both take effect at tick 2, scale first.
  EXPECT_EQ(schedule.Changes[0].Tick, 2u);
  EXPECT_EQ(schedule.Changes[0].Parameter, TRunSetting::Scale);
  EXPECT_EQ(schedule.Changes[0].Value, 1.1);
  EXPECT_EQ(schedule.Changes[1].Parameter, TRunSetting::TravelRate);
  EXPECT_EQ(schedule.Changes[1].Value, 0.08);
  for (const TSettingShape& shape : kSettingShapes) EXPECT_TRUE(schedule.Gives(shape.Setting));
}

}  // namespace
