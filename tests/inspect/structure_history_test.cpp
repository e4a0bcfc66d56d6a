/*
 * Records summary figures of a world after each tick and checks them by writing them out as
 * summary rows and comparing the text with rows made from the world directly. The second test
 * covers starting again, both by an explicit Reset and when the recorded tick numbers go back.
 */
#include "structure_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run_csv.h"
#include "run_settings.h"

namespace {

/// The summary row a point of one tick stands for, as --summary writes it.
std::string RowOf(const TStructureHistory& history, std::size_t point) {
  const TSeriesPoint markets = history.Series().At(point, 0);
  EXPECT_EQ(markets.First, markets.Last);  // one tick, not merged
  TTickSummary summary;
  summary.ActiveMarkets = static_cast<int>(markets.Max);
  summary.LargestShare = history.Series().At(point, 1).Max;
  summary.Hhi = history.Series().At(point, 2).Max;
  summary.MeanPrice = history.Series().At(point, 3).Max;
  // The history has no cell count. A concentration that is not a number marks a tick without
  // cells; otherwise 1 stands in for whatever count above zero there was.
  summary.TotalCells = std::isnan(summary.Hhi) ? 0 : 1;
  std::string row;
  AppendSummaryRow(row, "", markets.First, summary);
  return row;
}

TEST(StructureHistory, HoldsEverySummaryRowOfTheRunToTheBit) {
  const struct {
    const char* CellSize;
    double Scale;
  } worlds[] = {{"6", 1.15}, {"6", 0.98}, {"808", 1.0}};  // the last has no cells
  for (const auto& world : worlds) {
    TResult<TRunWorld> run = SetUpWorld(
        {.Markets = {"12"}, .CellSize = {world.CellSize}, .Params = {.Scale = world.Scale}});
    ASSERT_TRUE(run) << run.Message;
    const TWorld& ticked = *run.Value->World;
    TStructureHistory history;
    history.Record(ticked);  // before the first tick there is nothing to record
    std::string expected;
    std::vector<TMarketRow> rows;
    for (int t = 0; t < 40; ++t) {
      run.Value->Tick();
      history.Record(ticked);
      MarketRowsOf(ticked, rows);
      // StepCount is already one past the tick just made, so the row's tick number is one less.
      AppendSummaryRow(expected, "", ticked.StepCount() - 1, Summarize(rows));
    }
    ASSERT_EQ(history.Series().Size(), 40u);
    std::string held;
    for (std::size_t i = 0; i < 40; ++i) held += RowOf(history, i);
    EXPECT_EQ(held, expected) << world.CellSize << " " << world.Scale;
    EXPECT_EQ(history.Points(TStructureStat::MeanPrice).size(), 40u);
  }
}

TEST(StructureHistory, StartsAfreshOnResetAndWhenTheTicksGoBack) {
  TResult<TRunWorld> run = SetUpWorld({.Markets = {"5"}, .CellSize = {"20"}});
  ASSERT_TRUE(run) << run.Message;
  TWorld& world = *run.Value->World;
  TStructureHistory history;
  for (int t = 0; t < 5; ++t) {
    run.Value->Tick();
    history.Record(world);
  }
  const std::uint64_t revision = history.Revision();
  history.Reset();
  EXPECT_TRUE(history.Series().Empty());
  // A reset must raise the revision too, though it adds no point, so that a reader comparing
  // revisions sees the change.
  EXPECT_GT(history.Revision(), revision);

  for (int t = 0; t < 3; ++t) {
    run.Value->Tick();
    history.Record(world);
  }
  // The history last saw tick 7. After this setup the next tick is 0, and a number that goes back
  // is the only sign of a new run.
  world.Setup(world.Def());  // a new run nobody told the history about
  run.Value->Tick();
  history.Record(world);
  ASSERT_EQ(history.Series().Size(), 1u);
  EXPECT_EQ(history.Series().At(0).First, 0u);
}

}  // namespace
