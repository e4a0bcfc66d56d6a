/*
 * Checks the replay of scheduled changes, first by asking Due for single ticks and then by letting
 * BeforeTick write the labels of a real run. The second test compares the captions with the texts
 * that the scroll bars' positions give.
 */
#include "run_schedule.h"

#include <gtest/gtest.h>

#include "facsSteer.h"
#include "text.h"

namespace {

TEST(ScheduleReplay, GivesEachChangeOnceAtItsTickAndPassesOverTicksNotAskedFor) {
  TScheduleReplay replay({{3, TRunSetting::Scale, 1.1},
                          {3, TRunSetting::ProdCost, 60},
                          {5, TRunSetting::TravelRate, 0.1},
                          {9, TRunSetting::Scale, 1.2}});
  EXPECT_TRUE(replay.Due(0).empty());
  EXPECT_EQ(replay.Due(3).size(), 2u);
  // Due hands changes over once: asking again for the same tick gives nothing.
  EXPECT_TRUE(replay.Due(3).empty());
  EXPECT_EQ(replay.Left(), 2u);
  EXPECT_TRUE(replay.Due(7).empty());  // tick 5 was not asked for
  // The change for tick 5 is dropped and not given late, so of the two that were left only the one
  // for tick 9 comes back.
  ASSERT_EQ(replay.Due(9).size(), 1u);
  EXPECT_EQ(replay.Left(), 0u);
}

TEST(ScheduleReplay, WritesTheLabelsAsTheScrollBarsShowTheSameValues) {
  const char saved = platform::DecimalSeparator();
  platform::SetDecimalSeparator(',');
  std::string message;
  const auto plate =
      SetUpRun({.Markets = {"5"}, .Params = {.Scale = 1.05, .ProdCost = 80}}, message);
  ASSERT_TRUE(plate) << message;
  // Nothing is due at tick 0, so the first row of labels below is the setup's own.
  TScheduleReplay replay({{1, TRunSetting::TravelRate, 0.002}, {2, TRunSetting::Scale, 1.3}});
  const auto captions = [&plate] {
    return std::vector<std::string>{plate->Lbl_Skalen.Caption(), plate->Lbl_FahrtKost.Caption(),
                                    plate->Lbl_ProdKost.Caption()};
  };
  // Before each tick; the bars' positions for 1.05, 0.05, 80, then 0.002, then 1.3.
  const std::vector<std::string> expected[] = {
      {SkalenText(150), FahrtKostText(25), ProdKostText(80)},
      {SkalenText(150), FahrtKostText(1), ProdKostText(80)},
      {SkalenText(400), FahrtKostText(1), ProdKostText(80)},
  };
  for (const auto& labels : expected) {
    // Has to come before the tick, which reads its parameters from the labels.
    replay.BeforeTick(*plate);
    EXPECT_EQ(captions(), labels) << "tick " << plate->StepCount;
    plate->Timer1Timer();
  }
  platform::SetDecimalSeparator(saved);
}

}  // namespace
