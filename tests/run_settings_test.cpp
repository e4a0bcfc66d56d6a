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

}  // namespace
