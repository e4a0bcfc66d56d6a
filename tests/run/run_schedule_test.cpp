#include "run_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "run_settings.h"
#include "text.h"

namespace {

TEST(ScheduleReplay, GivesEachChangeOnceAtItsTickAndPassesOverTicksNotAskedFor) {
  TScheduleReplay replay({{3, TRunSetting::Scale, 1.1},
                          {3, TRunSetting::ProdCost, 60},
                          {5, TRunSetting::TravelRate, 0.1},
                          {9, TRunSetting::Scale, 1.2}});
  EXPECT_TRUE(replay.Due(0).empty());
  EXPECT_EQ(replay.Due(3).size(), 2u);
  EXPECT_TRUE(replay.Due(3).empty());
  EXPECT_EQ(replay.Left(), 2u);
  EXPECT_TRUE(replay.Due(7).empty());  // tick 5 was not asked for
  ASSERT_EQ(replay.Due(9).size(), 1u);
  EXPECT_EQ(replay.Left(), 0u);
}

// A replay over changes held elsewhere gives what a replay of its own copy
// gives; a copy of a replay keeps its changes when the original is gone.
TEST(ScheduleReplay, OverSharedChangesAndAsACopyGivesTheSameChanges) {
  const std::vector<TScheduledChange> changes = {{2, TRunSetting::Scale, 1.1, 7},
                                                 {4, TRunSetting::TravelRate, 0.1, 8}};
  TScheduleReplay shared = TScheduleReplay::Over(changes);
  std::optional<TScheduleReplay> original(std::in_place, changes);
  original->Due(2);
  const TScheduleReplay copy = *original;
  original.reset();
  EXPECT_EQ(shared.Due(2).size(), 1u);
  ASSERT_EQ(copy.Pending().size(), 1u);
  ASSERT_EQ(shared.Pending().size(), 1u);
  EXPECT_EQ(copy.Pending()[0].Value, 0.1);
  EXPECT_EQ(copy.Pending()[0].Line, 8u);
  EXPECT_EQ(&shared.Pending()[0], &changes[1]);  // not a copy
}

// What a saved run holds: the changes still to come of a run file win over
// the run's own at the same tick and parameter, and everything stays in tick order.
TEST(MergedChanges, LetsTheWinningReplaceTheSameParameterAtTheSameTickInTickOrder) {
  using enum TRunSetting;
  const std::vector<TScheduledChange> mine{
      {2, Scale, 1.1}, {5, Scale, 1.2}, {5, TravelRate, 0.1}, {9, ProdCost, 70}};
  const std::vector<TScheduledChange> winning{
      {1, TravelRate, 0.2}, {5, Scale, 1.3}, {7, Scale, 1.4}, {9, ProdCost, 60}, {12, Scale, 1}};
  const auto merged = MergedChanges(mine, winning);
  std::vector<std::tuple<std::uint32_t, TRunSetting, double>> got;
  for (const TScheduledChange& change : merged)
    got.emplace_back(change.Tick, change.Parameter, change.Value);
  const std::vector<std::tuple<std::uint32_t, TRunSetting, double>> expected{
      {1, TravelRate, 0.2}, {2, Scale, 1.1},   {5, TravelRate, 0.1}, {5, Scale, 1.3},
      {7, Scale, 1.4},      {9, ProdCost, 60}, {12, Scale, 1}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(MergedChanges(mine, {}).size(), mine.size());
  EXPECT_EQ(MergedChanges({}, winning).size(), winning.size());
}

// The parameters a change gives are those the form's labels would hold: the
// values a scroll bar shows in the same place, in any locale.
TEST(ScheduleReplay, GivesTheParametersAsTheScrollBarsShowTheSameValues) {
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  TChoiceParams params = LabelledParams({.Scale = 1.05, .TravelRate = 0.05, .ProdCost = 80});
  TScheduleReplay replay({{1, TRunSetting::TravelRate, 0.002}, {2, TRunSetting::Scale, 1.3}});
  const auto shown = [](const char* scale, const char* travel, const char* cost) {
    return std::vector<double>{ReadLabel(TRunSetting::Scale, scale),
                               ReadLabel(TRunSetting::TravelRate, travel),
                               ReadLabel(TRunSetting::ProdCost, cost)};
  };
  // Before each tick; the bars' positions for 1.05, 0.05, 80, then 0.002, then 1.3.
  const std::vector<double> expected[] = {
      shown(SkalenText(150).c_str(), FahrtKostText(25).c_str(), ProdKostText(80).c_str()),
      shown(SkalenText(150).c_str(), FahrtKostText(1).c_str(), ProdKostText(80).c_str()),
      shown(SkalenText(400).c_str(), FahrtKostText(1).c_str(), ProdKostText(80).c_str()),
  };
  for (std::uint32_t tick = 0; tick < std::size(expected); ++tick) {
    replay.BeforeTick(tick, params);
    const std::vector<double> now{params.Scale, params.TravelRate,
                                  static_cast<double>(params.ProdCost)};
    EXPECT_EQ(now, expected[tick]) << "tick " << tick;
  }
  platform::SetDecimalSeparator(saved);
}

}  // namespace
