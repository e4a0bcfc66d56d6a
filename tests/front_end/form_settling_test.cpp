#include "form_settling.h"

#include <gtest/gtest.h>

#include "run_file.h"
#include "run_journal.h"
#include "run_ticks.h"
#include "world.h"

namespace {

// The form's watch, fed as the window and the page feed it (the world after
// each tick, the journal that recorded it), finds what a run's own watch
// finds, with the states kept and with one kept only, so that a swing is
// placed by ticking the journal's run again; a change of a parameter counts
// from its tick.
TEST(FormSettling, FindsWhatTheRunsWatchFindsFromTheJournal) {
  for (const char* rows : {"0,markets,20\n0,cell_size,6\n0,seed,2\n0,scale,0.98\n",
                           "0,markets,20\n0,cell_size,7\n0,seed,5\n0,scale,1.1\n60,scale,0.98\n"}) {
    const TRunFileRead read = ParseRunFile(std::string("tick,parameter,value\n") + rows, "run");
    ASSERT_TRUE(read) << read.Message;
    const TRunSchedule& schedule = *read.Value;
    TResult<TRunWorld> expected = SetUpWorld(schedule.Start);
    TRunTicker ticker(*expected.Value, schedule.Changes, 300, 1);
    ticker.WatchSettling(false);
    while (ticker.Tick()) {
    }
    ASSERT_TRUE(ticker.Outcome().Settled) << rows;

    for (const std::size_t budget : {TSettling::kBudget, std::size_t{1}}) {
      TResult<TRunWorld> run = SetUpWorld(schedule.Start);
      TWorld& world = *run.Value->World;
      TChoiceParams params = schedule.Start.Params;
      TRunJournal journal;
      TFormSettling watch(budget);
      journal.SetUp(world, params);
      watch.SetUp();
      TScheduleReplay replay(schedule.Changes);
      while (world.StepCount() < 300) {
        replay.BeforeTick(world.StepCount(), params);
        world.Tick(params);
        journal.Ticked(world, params);
        watch.Ticked(world, journal);
      }
      ASSERT_TRUE(watch.Settled()) << rows;
      EXPECT_EQ(*watch.Settled(), *ticker.Outcome().Settled) << rows << " budget " << budget;
    }
  }
  EXPECT_EQ(SettledLine(TSettled{47, 2}), "settled at tick 47, period 2");
  EXPECT_EQ(SettledLine(std::nullopt), "");
}

}  // namespace
