#include "settling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_file.h"
#include "run_settings.h"
#include "run_ticks.h"
#include "world.h"

namespace {

// A world of the table: its settings, as a run file's rows.
struct TSmallWorld {
  const char* What;
  const char* Rows;  // after the header; the run's changes too
};

const TSmallWorld kWorlds[] = {
    {"scale 1: at rest at once", "0,markets,8\n0,cell_size,9\n0,seed,1\n"},
    {"scale 1.3: one market takes all", "0,markets,20\n0,cell_size,7\n0,seed,2\n0,scale,1.3\n"},
    {"scale 0.98: a swing", "0,markets,20\n0,cell_size,6\n0,seed,2\n0,scale,0.98\n"},
    {"scale 0.98, another seed", "0,markets,12\n0,cell_size,8\n0,seed,7\n0,scale,0.98\n"},
    {"cells at equal distances: ties", "0,markets,16\n0,cell_size,10\n0,seed,3\n0,scale,1.02\n"},
    {"no cell finds a market", "0,markets,6\n0,cell_size,9\n0,seed,4\n0,prod_cost,300000000\n"},
    {"no cells at all", "0,markets,5\n0,cell_size,808\n"},
    {"a change after it settled",
     "0,markets,20\n0,cell_size,7\n0,seed,5\n0,scale,1.1\n60,scale,0.98\n"},
};

TRunSchedule ScheduleOf(const std::string& rows) {
  const TRunFileRead read = ParseRunFile("tick,parameter,value\n" + rows, "the world");
  EXPECT_TRUE(read) << read.Message;
  return *read.Value;
}

// Every state of a run from `from` on, kept: the answer a full search gives.
struct TBruteForce {
  std::vector<TWorldState> States;  // after ticks from, from + 1, ...
  std::vector<TTickSummary> Measures;
  std::uint32_t From = 0;

  std::optional<TSettled> Settled() const {
    for (std::size_t t = 0; t < States.size(); ++t)
      for (std::size_t e = 0; e < t; ++e)
        if (States[e] == States[t])
          return TSettled{From + static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(t - e)};
    return std::nullopt;
  }
};

TBruteForce SearchEveryState(const TRunSchedule& schedule, int ticks) {
  TResult<TRunWorld> run = SetUpWorld(schedule.Start);
  TBruteForce brute;
  if (!schedule.Changes.empty()) brute.From = schedule.Changes.back().Tick;
  TRunTicker ticker(*run.Value, schedule.Changes, ticks, 1);
  std::vector<TMarketRow> markets;
  while (ticker.Tick()) {
    if (ticker.LastTick() < brute.From) continue;
    brute.States.push_back(StateOf(*run.Value->World));
    MarketRowsOf(*run.Value->World, markets);
    brute.Measures.push_back(Summarize(markets));
  }
  return brute;
}

// The watch finds where every world of the table settles exactly as a search
// of every earlier state does, with the states kept as the budget allows and
// with one kept only (so that even a swing is found by the checkpoints and
// its first tick by ticking the run again); its states then repeat with that
// period for several periods, and its measures span one cycle's.
TEST(Settling, FindsTheFirstTickAndPeriodAFullSearchFinds) {
  for (const TSmallWorld& world : kWorlds) {
    const TRunSchedule schedule = ScheduleOf(world.Rows);
    const TBruteForce brute = SearchEveryState(schedule, 400);
    const std::optional<TSettled> expected = brute.Settled();
    ASSERT_TRUE(expected) << world.What << ": settles within 400 ticks";
    for (const std::size_t budget : {TSettling::kBudget, std::size_t{1}}) {
      TResult<TRunWorld> run = SetUpWorld(schedule.Start);
      TRunTicker ticker(*run.Value, schedule.Changes, 400, 1);
      ticker.WatchSettling(true, budget);
      while (ticker.Tick()) {
      }
      const TRunOutcome outcome = ticker.Outcome();
      ASSERT_TRUE(outcome.Settled) << world.What;
      EXPECT_EQ(*outcome.Settled, *expected)
          << world.What << " (budget " << budget << "): at " << outcome.Settled->At << ", period "
          << outcome.Settled->Period << "; a full search: at " << expected->At << ", period "
          << expected->Period;
      // Stopped once known: at the tick that closed the first cycle (kept
      // states) or a little after it (checkpoints).
      EXPECT_GE(outcome.Ticks, expected->At + expected->Period + 1) << world.What;
      // The measures of one cycle: its least and most.
      const std::size_t first = expected->At - brute.From;
      double least = 1e300;
      double most = -1e300;
      for (std::size_t k = 0; k < expected->Period; ++k) {
        least = std::min(least, brute.Measures[first + k].MeanPrice);
        most = std::max(most, brute.Measures[first + k].MeanPrice);
      }
      if (brute.Measures[first].TotalCells > 0) {
        EXPECT_EQ(outcome.Least.MeanPrice, least) << world.What;
        EXPECT_EQ(outcome.Most.MeanPrice, most) << world.What;
      }
    }
    // From its first tick on, every state is the one a period later.
    const std::size_t first = expected->At - brute.From;
    for (std::size_t t = first;
         t + expected->Period < brute.States.size() && t < first + 5 * expected->Period; ++t)
      EXPECT_TRUE(brute.States[t] == brute.States[t + expected->Period]) << world.What << " " << t;
  }
}

// A change of a parameter starts the watch anew: the world settles again
// from the change on, never before it.
TEST(Settling, AChangeOfAParameterStartsTheWatchAnew) {
  const TRunSchedule schedule =
      ScheduleOf("0,markets,20\n0,cell_size,7\n0,seed,5\n0,scale,1.1\n60,scale,0.98\n");
  TResult<TRunWorld> run = SetUpWorld(schedule.Start);
  TRunTicker ticker(*run.Value, schedule.Changes, 400, 1);
  ticker.WatchSettling(false);
  bool settledBefore = false;
  while (ticker.Tick())
    if (ticker.LastTick() == 59) settledBefore = ticker.Outcome().Settled.has_value();
  EXPECT_TRUE(settledBefore) << "at rest before the change";
  const TRunOutcome outcome = ticker.Outcome();
  ASSERT_TRUE(outcome.Settled);
  EXPECT_GE(outcome.Settled->At, 60u);
  EXPECT_EQ(outcome.Ticks, 400u) << "not until settled: every tick";
}

// A cycle's outcome from hand-made ticks (each market's cells, one price for
// all), worked out by hand: a swing keeps markets alive that no single tick
// shows together, and a mean never steps past the least and most.
TEST(Settling, ACyclesOutcomeTellsItsSurvivorsAndMeans) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<int>> Ticks;
    double Price;
    int Survivors;
    double ActiveMean;
    double LargestShareMean;
    double HhiMean;
  };
  const TCase cases[] = {
      {"at rest", {{2, 2, 0}}, 10.0, 2, 2.0, 0.5, 0.5},
      // Shares 3/4 and 1/4, then one market of all: HHI 0.625 and 1.
      {"a swing between two pictures", {{3, 1, 0}, {0, 0, 4}}, 10.0, 3, 1.5, 0.875, 0.8125},
      // 0.1 + 0.1 + 0.1 is a hair above 0.3: its third, above 0.1, is kept at 0.1.
      {"three ticks alike", {{1}, {1}, {1}}, 0.1, 1, 1.0, 1.0, 1.0},
  };
  for (const TCase& c : cases) {
    TCycleTaker cycle;
    for (const std::vector<int>& cells : c.Ticks) {
      std::vector<TMarketRow> markets;
      for (const int n : cells) markets.push_back({0, 0, n, c.Price});
      cycle.Take(CycleTickOf(markets));
    }
    TRunOutcome outcome;
    cycle.Into(outcome);
    const auto mean = [&](TMeasure measure) {
      return CycleValue(ShapeOf(measure), outcome, TCycleTake::Mean);
    };
    EXPECT_EQ(outcome.Survivors, c.Survivors) << c.Name;
    EXPECT_EQ(mean(TMeasure::ActiveMarkets), c.ActiveMean) << c.Name;
    EXPECT_EQ(mean(TMeasure::LargestShare), c.LargestShareMean) << c.Name;
    EXPECT_EQ(mean(TMeasure::Hhi), c.HhiMean) << c.Name;
    EXPECT_EQ(mean(TMeasure::MeanPrice), c.Price) << c.Name;
  }
}

}  // namespace
