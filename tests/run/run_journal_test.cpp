/*
 * Checks how a journal follows a live run so that the run can be repeated: it is told of each
 * setup and each finished tick, and records where the parameters differ from those in effect.
 * Tests move scroll bars and tick a TJournaledWorld, then read the changes or the schedule.
 * Changes() lists a move made before the first tick at tick 0, whereas Schedule() folds it into
 * Start.
 */
#include "run_journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run_settings.h"
#include "text.h"

namespace {

/// A small world whose ticks cost next to nothing, followed by the journal
/// with the parameters each tick uses.
struct TJournaledWorld {
  // Its Params are those the next tick will use; Move changes them, and the journal hears nothing
  // of it until Tick.
  TRunWorld Run;
  // Not owned: the tests declare the journal before the world, so it outlives this reference.
  TRunJournal& Journal;

  // The world ticks first and the journal is told after, with the same parameters. Ticks count
  // from 0, so a change first used by the third tick is recorded at 2.
  void Tick() {
    Run.World->Tick(Run.Params);
    Journal.Ticked(*Run.World, Run.Params);
  }
  // The parameter as its scroll bar shows it at `position`, from the next tick on.
  void Move(TRunSetting parameter, int position) {
    // Set writes one parameter, so the others are copied in first; otherwise they would fall back
    // to their defaults.
    TRunSettings now;
    now.Params = Run.Params;
    // The value passes through the bar's text and is read back, so the run gets the decimal that
    // is shown: scale at 200 is 1.1 and at 90 is 0.99, travel rate at 40 is 0.08.
    ShapeOf(parameter).Set(now, {ReadLabel(parameter, ShapeOf(parameter).BarText(position)), {}});
    Run.Params = now.Params;
  }
};

TJournaledWorld World(TRunJournal& journal) {
  TResult<TRunWorld> run = SetUpWorld({.Markets = {"4"}, .CellSize = {"50"}, .Seed = 9});
  EXPECT_TRUE(run) << run.Message;
  journal.SetUp(*run.Value->World, run.Value->Params);
  return {std::move(*run.Value), journal};
}

TEST(RunJournal, KeepsTheSetupAsStored) {
  // The inputs differ from what is stored: 70000 - 65536 = 4464, the blank before 40 is dropped,
  // and 0.1 + 0.2 is 0.30000000000000004 as a double, which 15 digits turn into 0.3.
  const TResult<TRunWorld> run =
      SetUpWorld({.Markets = {"70000"},
                  .CellSize = {" 40"},
                  .Seed = 123,
                  .Width = 300,
                  .Height = 200,
                  .Params = {.Scale = 1.2, .TravelRate = 0.1 + 0.2, .ProdCost = 7}});
  ASSERT_TRUE(run) << run.Message;
  TRunJournal journal;
  EXPECT_FALSE(journal.HasRun());
  journal.SetUp(*run.Value->World, run.Value->Params);
  const TRunSettings& start = journal.Schedule().Start;
  EXPECT_TRUE(journal.HasRun());
  EXPECT_EQ(start.Markets.Text, "4464");  // kept in 16 bits
  EXPECT_EQ(start.Markets.Stored, 4464);
  EXPECT_EQ(start.CellSize.Text, "40");
  EXPECT_EQ(start.Seed, 123u);
  EXPECT_EQ(start.Width, 300);
  EXPECT_EQ(start.Height, 200);
  // The values as the labels hold them: 15 significant digits.
  EXPECT_EQ(start.Params.Scale, 1.2);
  EXPECT_EQ(start.Params.TravelRate, 0.3);
  EXPECT_EQ(start.Params.ProdCost, 7);
  EXPECT_TRUE(journal.Changes().empty());
}

// A change is dated by the tick that first used it, not by the moment of the move. Positions 200,
// 150 and 300 before one tick therefore leave the single change scale=1.2.
TEST(RunJournal, RecordsWhatEachTickUsedFromTheFirstTickUsingIt) {
  using TMove = std::function<void(TJournaledWorld&)>;
  const TMove tick = [](TJournaledWorld& w) { w.Tick(); };
  const auto scale = [](int position) {
    return TMove([position](TJournaledWorld& w) { w.Move(TRunSetting::Scale, position); });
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
        [](TJournaledWorld& w) {
          // Moved in the reverse of the expected order, which shows that changes within one tick
          // are ordered by parameter and not by time.
          w.Move(TRunSetting::ProdCost, 60);
          w.Move(TRunSetting::TravelRate, 40);
          w.Move(TRunSetting::Scale, 90);
        },
        tick, tick, scale(100), tick},
       {{1, "scale=0.99"}, {1, "travel_rate=0.08"}, {1, "prod_cost=60"}, {3, "scale=1"}}},
      {"no tick, no change", {scale(200)}, {}},
  };
  for (const auto& c : cases) {
    TRunJournal journal;
    TJournaledWorld world = World(journal);
    for (const TMove& move : c.Moves) move(world);
    std::vector<std::pair<std::uint32_t, std::string>> changes;
    for (const TScheduledChange& change : journal.Changes())
      changes.emplace_back(change.Tick, std::string(SettingName(change.Parameter)) + "=" +
                                            platform::ShortestDotDecimal(change.Value));
    EXPECT_EQ(changes, c.Changes) << c.What;
  }
}

TEST(RunJournal, ANewSetupForgetsTheChanges) {
  TRunJournal journal;
  TJournaledWorld world = World(journal);
  world.Move(TRunSetting::TravelRate, 3);
  world.Tick();
  ASSERT_EQ(journal.Changes().size(), 1u);
  EXPECT_EQ(journal.Changes()[0].Value, 0.006);
  EXPECT_EQ(journal.Schedule().Start.Params.TravelRate, 0.006);  // moved before the first tick

  const std::uint64_t revision = journal.Revision();
  // The world is set up again before the journal is told, because the journal takes the setup from
  // the world it is given.
  world.Run.World->Setup(world.Run.World->Def());
  journal.SetUp(*world.Run.World, world.Run.Params);
  EXPECT_GT(journal.Revision(), revision);
  EXPECT_TRUE(journal.Changes().empty());
  EXPECT_TRUE(journal.Schedule().Changes.empty());
  EXPECT_EQ(journal.Schedule().Start.Params.TravelRate, 0.006);  // the parameter now
}

// Scale and travel rate move after ticks 0 and 1, so they become changes at tick 2. Start keeps
// scale at 1.0, since 1.1 there would alter the two ticks already run.
TEST(RunJournal, GivesTheScheduleThatReproducesTheRun) {
  TRunJournal journal;
  TJournaledWorld world = World(journal);
  world.Move(TRunSetting::ProdCost, 60);  // before the first tick: where the run starts
  world.Tick();
  world.Tick();
  world.Move(TRunSetting::Scale, 200);
  world.Move(TRunSetting::TravelRate, 40);
  world.Tick();
  const TRunSchedule& schedule = journal.Schedule();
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
  // Settings nobody touched count as given too, so a file written from this schedule spells out
  // the whole setup instead of leaning on defaults.
  for (const TSettingShape& shape : kSettingShapes) EXPECT_TRUE(schedule.Gives(shape.Setting));
}

// A run saved between two ticks keeps a parameter moved since the last:
// before the first tick as where the run starts, later as a change at the
// next tick; a move back to the value in effect adds nothing.
TEST(RunJournal, AScheduleWithTheNextTickKeepsAMoveNotYetTicked) {
  const struct {
    const char* What;
    int Ticks;
    int Position;  // of the scale bar, before the save
    double StartScale;
    std::vector<std::pair<std::uint32_t, double>> Changes;
  } cases[] = {
      {"before the first tick", 0, 200, 1.1, {}},
      {"after three ticks", 3, 200, 1.0, {{3, 1.1}}},
      {"moved back", 3, 100, 1.0, {}},
  };
  for (const auto& c : cases) {
    TRunJournal journal;
    TJournaledWorld world = World(journal);
    for (int t = 0; t < c.Ticks; ++t) world.Tick();
    world.Move(TRunSetting::Scale, c.Position);
    // The step count is the number of the next tick: 3 once ticks 0 to 2 have run, which is where
    // the pending move lands.
    const TRunSchedule saved =
        journal.ScheduleWithNext(world.Run.World->StepCount(), world.Run.Params);
    EXPECT_EQ(saved.Start.Params.Scale, c.StartScale) << c.What;
    std::vector<std::pair<std::uint32_t, double>> changes;
    for (const TScheduledChange& change : saved.Changes)
      changes.emplace_back(change.Tick, change.Value);
    EXPECT_EQ(changes, c.Changes) << c.What;
    // After three ticks this also shows that the call above left the journal as it was: the 1.1 it
    // returned was not recorded.
    EXPECT_TRUE(
        journal.ScheduleWithNext(world.Run.World->StepCount(), std::nullopt).Changes.empty())
        << c.What << ": labels that cannot be read add nothing";
  }
}

}  // namespace
