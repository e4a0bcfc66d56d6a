// The table of settings drives every list of them: each setting's entry is
// where its enum says, names lead back to it, and a run file, the journal's
// captions and the defaults follow from it.

#include "run_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "run_file.h"
#include "text.h"

namespace {

TEST(RunSettings, EverySettingIsDescribedOnceAndItsNamesLeadBackToIt) {
  std::set<std::string_view> names, options, captions;
  for (const TSettingShape& shape : kSettingShapes) {
    EXPECT_EQ(&ShapeOf(shape.Setting), &shape) << shape.Name;
    EXPECT_EQ(SettingNamed(shape.Name), shape.Setting) << shape.Name;
    EXPECT_EQ(SettingOfOption(shape.Option), shape.Setting) << shape.Option;
    EXPECT_TRUE(names.insert(shape.Name).second) << shape.Name;
    EXPECT_TRUE(options.insert(shape.Option).second) << shape.Option;
    EXPECT_TRUE(captions.insert(shape.Caption).second) << shape.Caption;
    EXPECT_NE(shape.Read, nullptr) << shape.Name;
  }
  EXPECT_EQ(names.size(), kRunSettingCount);
  // Setup values come first, as run files write them.
  for (std::size_t i = 1; i < kSettingShapes.size(); ++i)
    EXPECT_FALSE(!kSettingShapes[i - 1].Setup && kSettingShapes[i].Setup) << kSettingShapes[i].Name;
}

// A parameter reaches the tick through its label: what the table writes
// there is what the tick reads, and what a run without a form ticks with;
// its scroll bar shows values the same way. The sweep goes through every
// swept setting, the seed last.
TEST(RunSettings, EveryParameterHasALabelTheTickReadsAndAScrollBar) {
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& shape = ShapeOf(parameter);
    ASSERT_TRUE(shape.HasBar()) << shape.Name;
    EXPECT_FALSE(shape.BarValues.empty()) << shape.Name;
    TRunSettings settings;
    shape.Set(settings, {shape.Real ? 0.1 + 0.2 : 7.0, {}});
    const double read = ReadLabel(parameter, LabelText(parameter, settings.Value(parameter)));
    TRunSettings labelled;
    labelled.Params = LabelledParams(settings.Params);
    EXPECT_EQ(labelled.Value(parameter), read) << shape.Name;
    EXPECT_EQ(BarPositionOf(parameter, ReadLabel(parameter, shape.BarText(shape.BarMax))),
              shape.BarMax)
        << shape.Name;
  }
  std::set<TRunSetting> swept(kSweptSettings.begin(), kSweptSettings.end());
  for (const TSettingShape& shape : kSettingShapes)
    EXPECT_EQ(swept.contains(shape.Setting), shape.Swept) << shape.Name;
  EXPECT_EQ(kSweptSettings.back(), TRunSetting::Seed);
}

// Each setting read through its entry from a run file lands where the run
// reads it, and is written back the same.
TEST(RunSettings, EachSettingGoesThroughARunFile) {
  const struct {
    TRunSetting Setting;
    const char* Text;
    double Value;
  } values[] = {{TRunSetting::Markets, "20", 20},      {TRunSetting::CellSize, "4", 4},
                {TRunSetting::Seed, "77", 77},         {TRunSetting::Width, "300", 300},
                {TRunSetting::Height, "200", 200},     {TRunSetting::Scale, "1.2", 1.2},
                {TRunSetting::TravelRate, "0.1", 0.1}, {TRunSetting::ProdCost, "60", 60}};
  ASSERT_EQ(std::size(values), kRunSettingCount);
  std::string text(kRunFileHeader);
  for (const auto& v : values) text += "\n0," + std::string(ShapeOf(v.Setting).Name) + "," + v.Text;
  const TRunFileRead read = ParseRunFile(text + "\n", "run");
  ASSERT_TRUE(read.Value) << read.Message;
  for (const auto& v : values) {
    EXPECT_EQ(read.Value->Start.Value(v.Setting), v.Value) << v.Text;
    EXPECT_NE(kDefaultRunSettings.Value(v.Setting), v.Value) << "a default was taken";
  }
  EXPECT_EQ(FormatRunFile(*read.Value), text + "\n");
}

TEST(RunSettings, OneMarketIsRedAndTakesEveryCell) {
  TResult<TRunWorld> run = SetUpWorld({.Markets = {"1"}});
  ASSERT_TRUE(run) << run.Message;
  for (int i = 0; i < 3; ++i) run.Value->Tick();
  const TWorld& world = *run.Value->World;
  EXPECT_EQ(world.MarketColors(), colList{0x0000FF});
  EXPECT_EQ(world.Markets()[0].Customers, 67 * 67 + 1);
  EXPECT_EQ(world.Cells()[66][66].FillColor, 0x0000FF);
}

TEST(RunSettings, TypedCountsAboveSixteenBitsWrapAndHugeCellsLeaveAnEmptyGrid) {
  TResult<TRunWorld> run = SetUpWorld({.Markets = {"70000"}});
  ASSERT_TRUE(run) << run.Message;
  EXPECT_EQ(run.Value->World->Def().MarketCount, 4464);
  EXPECT_EQ(run.Value->World->Markets().Count(), 4464);
  EXPECT_NE(run.Message.find("4464"), std::string::npos);
  EXPECT_EQ(run.Value->World->MarketColors().size(), 4464u);

  run = SetUpWorld({.Markets = {"10"}, .CellSize = {"808"}});
  ASSERT_TRUE(run) << run.Message;
  EXPECT_EQ(run.Value->World->RowCount(), 0);
  EXPECT_EQ(run.Value->World->ColCount(), 0);
  EXPECT_NE(run.Message.find("picture stays empty"), std::string::npos);
  run.Value->Tick();
  EXPECT_EQ(run.Value->World->StepCount(), 1u);
  for (const auto& m : run.Value->World->Markets()) EXPECT_EQ(m->Customers, 1);
}

TEST(RunSettings, LargestTypedValuesSetUpWithoutATablePerCell) {
  TResult<TRunWorld> run = SetUpWorld({.Markets = {"65535"}, .CellSize = {"1"}});
  ASSERT_TRUE(run) << run.Message;
  EXPECT_EQ(run.Value->World->RowCount(), 404);
  EXPECT_EQ(run.Value->World->Markets().Count(), 65535);
  EXPECT_TRUE(run.Value->World->Cells()[0][0].Distances.empty());
}

}  // namespace
